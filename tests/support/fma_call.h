// One call of a fused multiply-add under test: its operands, and its result with the
// exception flags it raised (the <cfenv> bits), for the tests that hold one fma to another.
#pragma once

#include <cfenv>
#include <string>

#include "support/fenv_access.h"

namespace expd_test {

struct FmaOperands {
    double a, b, c;  // a*b + c
};

struct FmaOutcome {
    double value;
    int flags;
};

// f(a, b, c) from volatile operands (nothing folds at compile time), with the flags it
// raised from a clear start.
template <class F>
FmaOutcome call_with_flags(F f, const FmaOperands& operands)
{
    volatile double a = operands.a, b = operands.b, c = operands.c;
    clear_flags(all_fp_flags);
    volatile double value = f(a, b, c);
    return {value, test_flags(all_fp_flags)};
}

// " invalid overflow ..." for a set of <cfenv> flags, " none" for the empty set.
inline std::string fenv_flag_names(int f) { return flag_names(flag_bits(f)); }

}  // namespace expd_test
