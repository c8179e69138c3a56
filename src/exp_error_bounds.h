// The stated error bounds of __exp__D, one per tail class: the one place these figures live.
//
// Each entry bounds the error, in ulps of the result, for results in the normal range and
// |tail| <= tail_max: the bound that proof/prove.sh proves, rounded up to 10^-3 ulp
// (docs/proof.md; a subnormal result adds at most 1/2 ulp).  The proof tests (ctest -L proof)
// fail when the bound the Sollya and Gappa scripts in proof/ establish for a class exceeds
// the figure stated here; the header comment, the README, docs/accuracy.md, the accuracy
// test and the expd tool quote or read this table.
#pragma once

namespace expd_detail {

struct ErrorBound {
    double tail_max;     // the class: |tail| <= tail_max
    double ulps;         // stated bound in round-to-nearest
    double upward;
    double downward;
    double toward_zero;
};

inline constexpr ErrorBound exp_error_bounds[] = {
    {0.0, 0.961, 0.961, 0.961, 0.961},  // placeholder until proved
    {0x1p-30, 0.961, 0.961, 0.961, 0.961},  // placeholder until proved
    {0x1p-10, 0.962, 0.962, 0.962, 0.962},  // placeholder until proved
    {0x1.8p-7, 0.992, 0.992, 0.992, 0.992},  // placeholder until proved; 3/256
    {0x1p-5, 1.193, 1.193, 1.193, 1.193},  // placeholder until proved; 1/32
    {0x1p-4, 2.325, 2.325, 2.325, 2.325},  // placeholder until proved; 1/16
};

}  // namespace expd_detail
