// e^(x + tail) at high precision, rounded to binary64 in any of the four modes (rounded(rnd))
// and compared with a result.
#pragma once

#include <mpfr.h>

#include "reference/exp_reference.h"

namespace expd_tool {

class ExactInMode : public expd_ref::ExactExp {
public:
    using ExactExp::ExactExp;

    // Sign of got - e^(x + tail) for a result that is not NaN; +inf compares above every
    // finite value.
    int compare(double got) const { return -mpfr_cmp_d(value_, got); }
    bool is_nan() const { return mpfr_nan_p(value_) != 0; }
};

}  // namespace expd_tool
