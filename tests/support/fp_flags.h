// IEEE exception flags as a target-independent bit set, with the letters the vectors
// file writes them in, and the target's rule for detecting tininess.
#pragma once

#include <string>

namespace expd_test {

// Our own bits, not the <cfenv> macros (whose values differ between targets).
namespace flag {
constexpr unsigned invalid = 1, divbyzero = 2, overflow = 4, underflow = 8, inexact = 16;
constexpr unsigned all = invalid | divbyzero | overflow | underflow | inexact;
}  // namespace flag

// IEEE 754 lets a machine call a subnormal-range result tiny either before rounding (the
// exact value is below 2^-1022) or after it (the value rounded to 53 bits with an
// unbounded exponent is below 2^-1022).  Underflow is raised when the result is tiny and
// inexact, so the two rules differ only for results that round up to 2^-1022.
enum class Tininess { after_rounding, before_rounding };

// The rule of the machine the tests are built for.  From the architecture manuals, and
// confirmed under qemu with the product 0x1.0000000000001p-1 * 0x1.ffffffffffffep-1022
// (= 2^-1022 (1 - 2^-104), rounds to 2^-1022; test FloatingPointEnvironment.TininessRule):
// x86 (SSE) and RISC-V detect tininess after rounding, as does MIPS64 under qemu; ARM
// (AArch64 and AArch32 VFP), Power and z/Architecture detect it before rounding.
#if defined(__x86_64__) || defined(__i386__) || defined(__riscv) || defined(__mips__)
inline constexpr Tininess target_tininess = Tininess::after_rounding;
inline constexpr bool target_tininess_known = true;
#elif defined(__aarch64__) || defined(__arm__) || defined(__powerpc__) || defined(__s390__)
inline constexpr Tininess target_tininess = Tininess::before_rounding;
inline constexpr bool target_tininess_known = true;
#else
inline constexpr Tininess target_tininess = Tininess::after_rounding;
inline constexpr bool target_tininess_known = false;  // the TininessRule test fails until added above
#endif

// Letters: i invalid, z divide-by-zero, o overflow, u underflow, x inexact; "-" for none.
// A row of the vectors file carries the flags for both tininess rules in one field: 'u'
// is underflow under both, 'b' underflow only where tininess is detected before rounding
// (tiny after rounding implies tiny before, so there is no third case).
std::string flag_letters(unsigned after_rounding, unsigned before_rounding);
inline std::string flag_letters(unsigned flags) { return flag_letters(flags, flags); }
// Parses what flag_letters writes; false on anything else.
bool parse_flag_letters(const std::string& field, unsigned* after_rounding, unsigned* before_rounding);
// " invalid overflow ..." for messages.
std::string flag_names(unsigned flags);

}  // namespace expd_test
