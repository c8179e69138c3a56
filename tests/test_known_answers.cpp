// Known-answer vectors from the MPFR step reference, bit for bit, in every rounding mode.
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

TEST(KnownAnswers, EveryVectorBitExact) { expect_vectors_bit_exact(__exp__D); }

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
        directed += v.mode != Mode::nearest;
    }
    EXPECT_GE(count["k-boundary"], 2 * 2117) << "both sides of every reduction boundary";
    EXPECT_GE(count["contract-step13"] + count["split-horner"], 200);
    EXPECT_GT(count["split-horner"], 0);
    EXPECT_GT(signalling_nan_x, 0);
    EXPECT_GT(directed, 1000);
    for (const char* tag : {"nan-x", "inf-x", "forced-overflow", "forced-underflow", "limit-overflow",
                            "limit-underflow", "bad-tail", "x-alone", "ln-max", "subnormal", "subnormal-edge",
                            "tail-effect", "random-tail0", "random-tail-tiny", "random-tail-small",
                            "random-tail-tenth", "zero-x"})
        EXPECT_GT(count[tag], 0) << tag;
}

}  // namespace
