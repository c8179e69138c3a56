// The versions behind __exp__D (hardware FMA and portable) give the vectors' bits, each
// on its own, whichever the load-time choice picked for this CPU; and every version, the
// scalar ones, the array loops and the vector variants, gives the same NaN bits for a bad
// tail (the vectors accept any NaN there).
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "expd.h"
#include "exp_scalar_versions.h"
#include "support/fp_bits.h"
#include "support/lane_functions.h"
#include "support/special_inputs.h"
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

// Every version on the same bad tails: NaNs of both signs, quiet and signalling, with
// payloads; infinities; tails whose square overflows.  Where the tests know the target's
// NaN rules (special_inputs.h) each result must be those bits; elsewhere every version
// must give what __exp__D gives.
TEST(KernelVersions, NanResultsHaveTheSameBitsInEveryVersion)
{
    std::vector<double> tails(std::begin(special::bad_tails), std::end(special::bad_tails));
    const std::uint64_t more_nans[] = {0x7FF8000000000001, 0xFFF8000000000001, 0x7FFFFFFFFFFFFFFF, 0xFFFFFFFFFFFFFFFF,
                                       0x7FF0000000000001, 0xFFF0000000000DEF, 0xFFF4000000000000};  // the last three signal
    for (std::uint64_t b : more_nans)
        tails.push_back(from_bits(b));
    std::vector<double> xs, ts;
    for (double x : special::x_with_bad_tails)
        for (double t : tails) {
            xs.push_back(x);
            ts.push_back(t);
        }
    const std::size_t n = xs.size();

    std::vector<double> want(n);
    for (std::size_t i = 0; i < n; ++i) {
#if defined(EXPD_TEST_KNOWS_NAN_RULES)
        want[i] = special::main_path_nan(ts[i]);
#else
        want[i] = __exp__D(xs[i], ts[i]);
        ASSERT_TRUE(is_nan(want[i])) << "x=" << hex(xs[i]) << " tail=" << hex(ts[i]) << " gave " << hex(want[i]);
#endif
    }

    long compared = 0;
    const auto expect_same = [&](const std::string& version, const std::vector<double>& got) {
        std::size_t misses = 0;
        for (std::size_t i = 0; i < n; ++i) {
            if (!same_bits(got[i], want[i]) && misses++ < 3)
                ADD_FAILURE() << version << ": x=" << hex(xs[i]) << " tail=" << hex(ts[i]) << " got " << hex(got[i])
                              << " want " << hex(want[i]);
        }
        EXPECT_EQ(misses, 0u) << version << ": of " << n;
        compared += static_cast<long>(n);
    };
    const auto scalar = [&](const std::string& version, double (*f)(double, double)) {
        std::vector<double> got(n);
        for (std::size_t i = 0; i < n; ++i)
            got[i] = f(xs[i], ts[i]);
        expect_same(version, got);
    };

    scalar("__exp__D", __exp__D);
    if (expd_detail::exp_has_versions()) {
        scalar("the portable version", expd_detail::exp_portable);
        if (expd_detail::exp_has_hardware_fma())
            scalar("the FMA version", expd_detail::exp_hardware_fma);
    }
    for (const ArrayPath& path : array_paths()) {
        if (!path.call)
            continue;
        for (std::size_t offset : {std::size_t{0}, std::size_t{1}, std::size_t{3}}) {  // every lane position
            std::vector<double> got(n);
            path.call(n - offset, xs.data() + offset, ts.data() + offset, got.data() + offset);
            for (std::size_t i = 0; i < offset; ++i)
                got[i] = want[i];
            expect_same(path.name + ", from element " + std::to_string(offset), got);
        }
    }
    for (const LaneFunction& variant : vector_variants()) {
        if (!variant.call)
            continue;
        std::vector<double> got(n);
        const std::size_t lanes = static_cast<std::size_t>(variant.lanes);
        for (std::size_t i = 0; i < n; ++i) {  // element i in lane i % lanes, with ordinary inputs beside it
            std::vector<double> x(lanes, 1.0), t(lanes, 0.0), r(lanes);
            x[i % lanes] = xs[i];
            t[i % lanes] = ts[i];
            variant.call(x.data(), t.data(), r.data());
            got[i] = r[i % lanes];
        }
        expect_same(variant.name, got);
    }
    EXPECT_GE(compared, 3 * static_cast<long>(n));
}

}  // namespace
