// The stated error bounds of __exp__D, one per tail class: the one place these figures live.
//
// Each entry bounds the error, in ulps of the result, for results in the normal range and
// |tail| <= tail_max, in each rounding mode: the bound that proof/prove.sh proves for the
// mode, rounded up to 10^-3 ulp (docs/proof.md).  In the directed modes the unit is the ulp
// of the result rounded to nearest.  A subnormal result adds at most 1/2 ulp to nearest,
// 1 ulp in a directed mode.  The proof tests (ctest -L proof) fail when the
// bound the Sollya and Gappa scripts in proof/ establish for a class and mode exceeds the
// figure stated here; the header comment, the README, docs/accuracy.md, the accuracy test
// and the expd tool quote or read this table.
#pragma once

namespace expd_detail {

struct ErrorBound {
    double tail_max;     // the class: |tail| <= tail_max
    double ulps;         // stated bound in round-to-nearest, in ulps of the result
    double upward;       // the same class in the three directed modes
    double downward;
    double toward_zero;
};

inline constexpr ErrorBound exp_error_bounds[] = {
    {0.0, 0.961, 1.828, 1.828, 1.741},
    {0x1p-30, 0.961, 1.828, 1.828, 1.741},
    {0x1p-10, 0.962, 1.830, 1.830, 1.743},
    {0x1.8p-7, 0.992, 1.865, 1.865, 1.781},  // 3/256
    {0x1p-5, 1.193, 2.097, 2.097, 1.959},    // 1/32
    {0x1p-4, 2.325, 3.320, 3.320, 3.445},    // 1/16
};

}  // namespace expd_detail
