// libFuzzer target: __exp__D against the MPFR step reference: bits, flags and errno.
//
// Input: 8 bytes of x, 8 bytes of tail (little-endian bit patterns), and optionally one
// byte whose low two bits choose the rounding mode.  Any mismatch aborts with the input
// printed in hex, so the fuzzer saves it as a crash.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "expd.h"
#include "reference/exp_reference.h"
#include "support/fenv_access.h"
#include "support/fp_bits.h"
#include "support/rounding_modes.h"

#pragma STDC FENV_ACCESS ON

namespace {

std::uint64_t load_le64(const std::uint8_t* p)
{
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 16)
        return 0;
    const std::uint64_t x_bits = load_le64(data), tail_bits = load_le64(data + 8);
    volatile double x = expd_test::from_bits(x_bits), tail = expd_test::from_bits(tail_bits);
    const expd_test::RoundingMode& mode = expd_test::rounding_modes[size > 16 ? (data[16] & 3) : 0];

    expd_test::set_rounding(mode.fe);
    expd_test::clear_flags(expd_test::all_fp_flags);
    errno = 0;
    const double got = __exp__D(x, tail);
    const unsigned flags = expd_test::raised_flags();
    const int err = errno;
    expd_test::set_rounding(FE_TONEAREST);
    const expd_ref::StepResult want = expd_ref::exp_steps(x, tail, mode.mode);
    const unsigned want_flags = want.flags(expd_test::target_tininess);
    const int want_err = want.range_error ? ERANGE : 0;

    // A NaN x comes back as it was; a NaN made by the steps (infinite or huge tail) may be
    // any NaN: the rule the known-answer tests use.
    if (!expd_test::matches(x, got, want.value) || flags != want_flags ||
        (expd_test::scalb_sets_errno && err != want_err)) {
        std::fprintf(stderr,
                     "mismatch: x=0x%016llx (%a) tail=0x%016llx (%a) rounding %s: got 0x%016llx (%a) flags%s errno %d, "
                     "reference 0x%016llx (%a) flags%s errno %d\n",
                     (unsigned long long)x_bits, (double)x, (unsigned long long)tail_bits, (double)tail, mode.name,
                     (unsigned long long)expd_test::bits(got), got, expd_test::flag_names(flags).c_str(), err,
                     (unsigned long long)expd_test::bits(want.value), want.value,
                     expd_test::flag_names(want_flags).c_str(), want_err);
        std::abort();
    }
    return 0;
}
