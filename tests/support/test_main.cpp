// GoogleTest main that starts every test program in the IEEE default environment.
//
// A program linked with -ffast-math gets a startup file that turns on flush-to-zero and
// denormals-are-zero; the module's results are stated for the default environment, so
// the suite restores it before any test runs.
#include <gtest/gtest.h>

#include "support/fenv_access.h"

int main(int argc, char** argv)
{
    expd_test::reset_fp_environment();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
