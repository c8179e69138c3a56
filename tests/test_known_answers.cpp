// Known-answer vectors from the MPFR step reference: bits, flags and errno, in every rounding mode.
#include <gtest/gtest.h>

#include "support/fenv_access.h"
#include <cstdio>
#include <map>
#include <string>

#include "expd.h"
#include "support/fp_bits.h"
#include "support/vector_check.h"

namespace {

using namespace expd_test;

TEST(KnownAnswers, EveryVectorBitsFlagsAndErrno) { expect_vectors_match(__exp__D); }

// The vector checks narrow to round-to-nearest bits where the target has no directed
// modes and no flags: only WebAssembly may, and there this says what is not checked.
TEST(KnownAnswers, TargetHasDirectedModesAndFlags)
{
#if defined(__wasm__)
    if (!target_has_directed_modes && !target_has_flags)
        GTEST_SKIP() << "wasm32 has round-to-nearest only and no exception flags: the vectors in directed modes "
                        "and every vector's flags are not checked here";
#endif
    EXPECT_TRUE(target_has_directed_modes) << "no FE_UPWARD: the directed-mode vectors would not run";
    EXPECT_TRUE(target_has_flags) << "no FE_INEXACT: no vector's flags would be checked";
}

// Guards the file itself: a regenerated file that lost a class of cases would let the
// faults that class catches through.
TEST(KnownAnswers, FileCoversTheFaultClasses)
{
    std::map<std::string, int> count;
    int signalling_nan_x = 0, directed = 0;
    for (const Vector& v : all_vectors()) {
        ++count[v.tag];
        if (is_nan(v.x) && !(bits(v.x) & 0x0008000000000000))
            ++signalling_nan_x;
        directed += v.mode != Rounding::nearest;
    }
    EXPECT_GE(count["k-boundary"], 2 * 2117) << "both sides of every reduction boundary";
    EXPECT_GE(count["contract-q"], 200) << "most of them must catch a contracted build";
    EXPECT_GT(signalling_nan_x, 0);
    EXPECT_GT(directed, 1000);
    for (const char* tag : {"nan-x", "inf-x", "forced-overflow", "forced-underflow", "limit-overflow",
                            "limit-underflow", "bad-tail", "x-alone", "ln-max", "subnormal", "subnormal-edge",
                            "subnormal-exact-scaling", "tiny-x", "vector-domain-edge", "tail-effect",
                            "random-tail0", "random-tail-tiny", "random-tail-small", "random-tail-tenth", "zero-x",
                            "huge-tail"})
        EXPECT_GT(count[tag], 0) << tag;

    // Sensitivity: for each constant, inputs on which its last bit changes the result; for
    // each fused step, inputs on which splitting it does; for each rounded product and the
    // quotient, inputs on which carrying it unrounded does.  Splitting t = x*log2e + 1/2
    // changes no result, only a flag (a spurious underflow for subnormal x); the exact
    // product k*ln2_head has no rounding to drop.
    for (const char* tag :
         {"last-bit-exp_overflow_limit", "last-bit-exp_underflow_limit", "last-bit-log2e", "last-bit-ln2_head",
          "last-bit-ln2_tail", "last-bit-exp_coef1", "last-bit-exp_coef2", "last-bit-exp_coef3",
          "last-bit-exp_coef4", "last-bit-exp_coef5", "split-t", "split-r_low", "split-horner-coef4", "split-horner-coef3",
          "split-horner-coef2", "split-horner-coef1", "exact-s", "contract-q", "exact-r_q", "exact-w"})
        EXPECT_GT(count[tag], 0) << tag;

    // Flags: each one appears, and the two documented behaviours are in the file: a result
    // of 1 with underflow (s = r*r underflows for tiny |x + tail|) and a subnormal result
    // made exactly by the final scaling, which raises inexact without underflow.
    unsigned seen = 0;
    bool one_with_underflow = false, exact_subnormal = false;
    for (const Vector& v : all_vectors()) {
        seen |= v.flags_after_rounding;
        one_with_underflow |= v.expected == 1.0 && (v.flags_after_rounding & flag::underflow);
        exact_subnormal |= v.tag == "subnormal-exact-scaling" && v.flags_after_rounding == flag::inexact &&
                           v.expected != 0.0 && v.expected < 0x1p-1022;
    }
    EXPECT_EQ(seen, flag::invalid | flag::overflow | flag::underflow | flag::inexact) << flag_names(seen);
    EXPECT_TRUE(one_with_underflow);
    EXPECT_TRUE(exact_subnormal);
}

}  // namespace
