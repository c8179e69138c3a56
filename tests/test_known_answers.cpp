// Known-answer vectors from the MPFR step reference, bit for bit, in every rounding mode.
#include <gtest/gtest.h>

#include "support/fenv_access.h"
#include <cstdio>
#include <map>
#include <string>

#include "expd.h"
#include "support/fp_bits.h"
#include "support/vectors.h"

namespace {

using namespace expd_test;

double call_in_mode(Mode mode, double x, double tail)
{
    volatile double vx = x, vt = tail;  // keep the call where it is relative to fesetround
    set_rounding(fe_rounding(mode));
    const double got = __exp__D(vx, vt);
    set_rounding(FE_TONEAREST);
    return got;
}

const std::vector<Vector>& vectors()
{
    static const std::vector<Vector> all = load_vectors(EXPD_VECTORS_FILE);
    return all;
}

TEST(KnownAnswers, EveryVectorBitExact)
{
    struct ClassReport {
        int cases = 0, misses = 0;
        std::string first;
    };
    std::map<std::string, ClassReport> report;
    int misses = 0;
    for (const Vector& v : vectors()) {
        const double got = call_in_mode(v.mode, v.x, v.tail);
        const std::string cls = v.tag + "/" + "nudz"[static_cast<int>(v.mode)];
        ClassReport& r = report[cls];
        ++r.cases;
        if (matches(v.x, got, v.expected))
            continue;
        ++misses;
        if (r.misses++ == 0)
            r.first = "line " + std::to_string(v.line) + ": x=" + hex(v.x) + " tail=" + hex(v.tail) +
                      " got " + hex(got) + " want " + hex(v.expected);
    }
    for (const auto& [cls, r] : report)
        if (r.misses)
            ADD_FAILURE() << cls << ": " << r.misses << " of " << r.cases << " differ; first at " << r.first;
    EXPECT_EQ(misses, 0) << "of " << vectors().size() << " vectors";
}

// Guards the file itself: a regenerated file that lost a class of cases would let the
// faults that class catches through.
TEST(KnownAnswers, FileCoversTheFaultClasses)
{
    std::map<std::string, int> count;
    int signalling_nan_x = 0, directed = 0;
    for (const Vector& v : vectors()) {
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
