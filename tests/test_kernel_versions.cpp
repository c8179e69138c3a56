// The versions behind __exp__D (hardware FMA and portable) give the vectors' bits, each
// on its own, whichever the load-time choice picked for this CPU.
#include <gtest/gtest.h>

#include "exp_scalar_versions.h"
#include "support/vector_check.h"

namespace {

using namespace expd_test;

TEST(KernelVersions, PortableVersionMatchesTheVectors)
{
    if (!expd_detail::exp_has_versions())
        GTEST_SKIP() << "this build has a single version (the target's flags fix the fma instruction)";
    expect_vectors_match(expd_detail::exp_portable);
}

TEST(KernelVersions, HardwareFmaVersionMatchesTheVectors)
{
    if (!expd_detail::exp_has_versions())
        GTEST_SKIP() << "this build has a single version (the target's flags fix the fma instruction)";
    if (!expd_detail::exp_has_hardware_fma())
        GTEST_SKIP() << "this CPU has no FMA instructions";
    expect_vectors_match(expd_detail::exp_hardware_fma);
}

}  // namespace
