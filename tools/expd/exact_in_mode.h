// e^(x + tail) at high precision, rounded to binary64 in any of the four modes.
#pragma once

#include <mpfr.h>

#include "reference/exp_reference.h"

namespace expd_tool {

class ExactInMode : public expd_ref::ExactExp {
public:
    using ExactExp::ExactExp;

    // Rounded in mode `rnd` with the binary64 exponent range and gradual underflow: MPFR
    // rounds to 53 bits first, then mpfr_subnormalize rounds once more to the subnormal
    // spacing, correcting for the first rounding through its ternary value.
    double rounded_in(mpfr_rnd_t rnd) const
    {
        const mpfr_exp_t emin = mpfr_get_emin(), emax = mpfr_get_emax();
        mpfr_set_emin(-1073);  // 2^-1074 = 0.5 * 2^-1073 in MPFR's convention
        mpfr_set_emax(1024);
        mpfr_t r;
        mpfr_init2(r, 53);
        int ternary = mpfr_set(r, value_, rnd);
        ternary = mpfr_check_range(r, ternary, rnd);
        mpfr_subnormalize(r, ternary, rnd);
        const double d = mpfr_get_d(r, rnd);
        mpfr_clear(r);
        mpfr_set_emin(emin);
        mpfr_set_emax(emax);
        return d;
    }
    // Sign of got - e^(x + tail) for a result that is not NaN; +inf compares above every
    // finite value.
    int compare(double got) const { return -mpfr_cmp_d(value_, got); }
    bool is_nan() const { return mpfr_nan_p(value_) != 0; }
};

}  // namespace expd_tool
