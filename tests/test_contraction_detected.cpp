// A kernel built with contraction (q = r - poly*s fused) must fail the contraction-sensitive
// vectors: proof that the vectors catch the miscompilation the build options prevent.
// This program links a copy of the kernel compiled with -ffp-contract=fast (and -mfma on x86-64).
#include <gtest/gtest.h>

#include "expd.h"
#include "support/fp_bits.h"
#include "support/vectors.h"

namespace {

using namespace expd_test;

TEST(ContractedBuild, FailsTheContractionVectors)
{
#if defined(__x86_64__)
    if (!__builtin_cpu_supports("fma"))
        GTEST_SKIP() << "this CPU has no FMA: the contracted kernel cannot run here";
#endif
    int cases = 0, differ = 0;
    for (const Vector& v : load_vectors(EXPD_VECTORS_FILE)) {
        if (v.tag != "contract-q")
            continue;
        ++cases;
        differ += !matches(v.x, __exp__D(v.x, v.tail), v.expected);
    }
    ASSERT_GT(cases, 0);
    EXPECT_GT(differ, cases / 2) << differ << " of " << cases << " contraction-sensitive vectors caught the fused build";
}

}  // namespace
