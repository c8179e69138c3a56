// libFuzzer target: __exp__D against the MPFR step reference, bit for bit.
//
// Input: 8 bytes of x, 8 bytes of tail (little-endian bit patterns), and optionally one
// byte whose low two bits choose the rounding mode.  Any mismatch aborts with the input
// printed in hex, so the fuzzer saves it as a crash.
#include <cfenv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "expd.h"
#include "reference/exp_reference.h"
#include "support/fp_bits.h"

namespace {

std::uint64_t load_le64(const std::uint8_t* p)
{
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

struct Mode {
    int fe;
    expd_ref::Rounding ref;
    const char* name;
};
constexpr Mode modes[] = {
    {FE_TONEAREST, expd_ref::Rounding::nearest, "nearest"},
    {FE_UPWARD, expd_ref::Rounding::upward, "upward"},
    {FE_DOWNWARD, expd_ref::Rounding::downward, "downward"},
    {FE_TOWARDZERO, expd_ref::Rounding::toward_zero, "toward zero"},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 16)
        return 0;
    const std::uint64_t x_bits = load_le64(data), tail_bits = load_le64(data + 8);
    const double x = expd_test::from_bits(x_bits), tail = expd_test::from_bits(tail_bits);
    const Mode& mode = modes[size > 16 ? (data[16] & 3) : 0];

    std::fesetround(mode.fe);
    const double got = __exp__D(x, tail);
    std::fesetround(FE_TONEAREST);
    const double want = expd_ref::exp_steps(x, tail, mode.ref).value;

    // A NaN x comes back as it was; a NaN made by the steps (infinite or huge tail) may be
    // any NaN: the rule the known-answer tests use.
    if (!expd_test::matches(x, got, want)) {
        std::fprintf(stderr,
                     "mismatch: x=0x%016llx (%a) tail=0x%016llx (%a) rounding=%s: got 0x%016llx (%a), "
                     "reference 0x%016llx (%a)\n",
                     (unsigned long long)x_bits, x, (unsigned long long)tail_bits, tail, mode.name,
                     (unsigned long long)expd_test::bits(got), got, (unsigned long long)expd_test::bits(want), want);
        std::abort();
    }
    return 0;
}
