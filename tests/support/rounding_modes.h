// The four IEEE rounding directions: one table with the names, the letters of the
// vectors file, the <cfenv> macros and the command-line names, shared by the tests, the
// generator, the reference and the expd tool.
#pragma once

#include <cfenv>

namespace expd_test {

// The directed modes, where the target has them.  WebAssembly has round-to-nearest only
// (its fenv.h defines FE_TONEAREST alone): there the three others have no <cfenv> value
// and the tests that need them skip, saying so.
#if defined(FE_UPWARD) && defined(FE_DOWNWARD) && defined(FE_TOWARDZERO)
inline constexpr bool target_has_directed_modes = true;
inline constexpr int fe_upward = FE_UPWARD, fe_downward = FE_DOWNWARD, fe_toward_zero = FE_TOWARDZERO;
#else
inline constexpr bool target_has_directed_modes = false;
inline constexpr int fe_upward = -1, fe_downward = -1, fe_toward_zero = -1;
#endif

enum class Rounding { nearest, upward, downward, toward_zero };

struct RoundingMode {
    Rounding mode;
    char letter;       // in the vectors file
    const char* name;    // in messages
    int fe;              // for std::fesetround
    const char* option;  // on command lines (expd eval --rounding)
    const char* alias = nullptr;  // a second command-line name, where there is one
};

inline constexpr RoundingMode rounding_modes[] = {
    {Rounding::nearest, 'n', "to nearest", FE_TONEAREST, "nearest"},
    {Rounding::upward, 'u', "upward", fe_upward, "upward"},
    {Rounding::downward, 'd', "downward", fe_downward, "downward"},
    {Rounding::toward_zero, 'z', "toward zero", fe_toward_zero, "toward-zero", "towardzero"},
};

static_assert(rounding_modes[1].mode == Rounding::upward && rounding_modes[3].mode == Rounding::toward_zero,
              "rounding_modes is indexed by Rounding");

constexpr const RoundingMode& rounding_mode(Rounding m) { return rounding_modes[static_cast<int>(m)]; }
constexpr char rounding_letter(Rounding m) { return rounding_mode(m).letter; }
constexpr int fe_rounding(Rounding m) { return rounding_mode(m).fe; }
// Whether the target can run in mode m.
constexpr bool target_has_rounding(Rounding m) { return m == Rounding::nearest || target_has_directed_modes; }

// The mode a letter names; false for any other letter.
constexpr bool rounding_from_letter(char letter, Rounding* out)
{
    for (const RoundingMode& r : rounding_modes)
        if (r.letter == letter) {
            *out = r.mode;
            return true;
        }
    return false;
}

}  // namespace expd_test
