// __exp__D_array and the vector variants raise exactly the scalar calls' flags and errno,
// and give their bits over long runs of main-path inputs; a zero k of either sign gives
// the same w, y and result.
//
// Every check compares one batched call with the scalar calls __exp__D(x[i], tail[i]) of
// the same elements, made in the same rounding mode from a clear environment: the flags
// raised (none spurious, none missing), errno, and every element's bits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "exp_steps.h"
#include "expd.h"
#include "lanes_scalar.h"
#include "support/fenv_access.h"
#include "support/fp_bits.h"
#include "support/lane_functions.h"

namespace {

using namespace expd_test;

constexpr double inf = std::numeric_limits<double>::infinity();

struct RoundingMode {
    int mode;
    const char* name;
};
const RoundingMode rounding_modes[] = {
    {FE_TONEAREST, "to nearest"}, {FE_UPWARD, "upward"}, {FE_DOWNWARD, "downward"}, {FE_TOWARDZERO, "toward zero"}};

// The scalar routine through a pointer the compiler cannot see through, so that no loop
// of scalar calls is turned into calls of the vector variants.
double (*volatile scalar_exp)(double, double) = __exp__D;

struct Outcome {
    int flags;
    int err;
    std::vector<double> results;
};

// Runs f from a clear environment (or with every flag raised before, which the call must
// leave raised) and collects the flags, errno and results.
template <class F>
Outcome run(std::size_t n, F f, bool flags_raised_before = false)
{
    Outcome o{0, 0, std::vector<double>(n)};
    clear_flags(all_fp_flags);
    if (flags_raised_before)
        raise_flags(all_fp_flags);
    errno = 0;
    f(o.results.data());
    o.flags = test_flags(all_fp_flags);
    o.err = errno;
    clear_flags(all_fp_flags);
    return o;
}

Outcome scalar_outcome(const std::vector<double>& x, const std::vector<double>* tail)
{
    return run(x.size(), [&](double* r) {
        for (std::size_t i = 0; i < x.size(); ++i)
            r[i] = scalar_exp(x[i], tail ? (*tail)[i] : 0.0);
    });
}

std::string flag_names(int flags)
{
    std::string s;
    const std::pair<int, const char*> names[] = {{FE_INVALID, "invalid"},
                                                 {FE_DIVBYZERO, "divbyzero"},
                                                 {FE_OVERFLOW, "overflow"},
                                                 {FE_UNDERFLOW, "underflow"},
                                                 {FE_INEXACT, "inexact"}};
    for (const auto& [flag, name] : names)
        if (flags & flag)
            s += std::string(s.empty() ? "" : " ") + name;
    return s.empty() ? "none" : s;
}

std::string describe(const std::vector<double>& x, const std::vector<double>* tail)
{
    std::string s = std::to_string(x.size()) + " elements:";
    for (std::size_t i = 0; i < x.size() && i < 12; ++i)
        s += " (" + hex(x[i]) + (tail ? ", " + hex((*tail)[i]) : std::string()) + ")";
    return s;
}

// One failure per call that differs: flags, errno, or the first element whose bits differ.
::testing::AssertionResult same_outcome(const Outcome& got, const Outcome& want)
{
    if (got.flags != want.flags)
        return ::testing::AssertionFailure()
               << "flags " << flag_names(got.flags) << ", scalar calls " << flag_names(want.flags);
    if (got.err != want.err)
        return ::testing::AssertionFailure() << "errno " << got.err << ", scalar calls " << want.err;
    for (std::size_t i = 0; i < got.results.size(); ++i)
        if (!same_bits(got.results[i], want.results[i]))
            return ::testing::AssertionFailure()
                   << "element " << i << ": " << hex(got.results[i]) << ", scalar call " << hex(want.results[i]);
    return ::testing::AssertionSuccess();
}

// One loop of __exp__D_array over (x, tail), with the tails or with a NULL tail (then the scalar calls
// get 0), against the scalar calls.
using ArrayFunction = void (*)(std::size_t n, const double* x, const double* tail, double* result);

::testing::AssertionResult array_like_scalar(ArrayFunction array, const std::vector<double>& x,
                                             const std::vector<double>& tail, bool null_tail)
{
    const std::vector<double>* t = null_tail ? nullptr : &tail;
    const Outcome got =
        run(x.size(), [&](double* r) { array(x.size(), x.data(), null_tail ? nullptr : tail.data(), r); });
    ::testing::AssertionResult same = same_outcome(got, scalar_outcome(x, t));
    if (!same)
        same << " (" << (null_tail ? "NULL tail, " : "") << describe(x, t) << ")";
    return same;
}

// Inputs whose scalar calls raise no flag and set no errno: NaN and infinite x, whatever
// the tail (the range test looks at x alone).  No signalling NaN: its quiet test signals.
const double flag_free_x[] = {std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN(),
                              from_bits(0x7FF8000000000ABC), from_bits(0xFFFDEADBEEF00001), inf, -inf};
const double any_tail[] = {0.0, -0.0, std::numeric_limits<double>::quiet_NaN(), inf, -inf, 1e300, 0.5, -0x1p-60};

// Each loop behind __exp__D_array that this CPU can run: the load-time choice, and each
// SIMD loop called directly (support/lane_functions.h).
class ArrayFlags : public ::testing::TestWithParam<ArrayPath> {
protected:
    void SetUp() override
    {
        if (!GetParam().call)
            GTEST_SKIP() << GetParam().name << " built but not run: " << GetParam().why_not;
    }
    ::testing::AssertionResult like_scalar(const std::vector<double>& x, const std::vector<double>& tail,
                                           bool null_tail) const
    {
        ::testing::AssertionResult same = array_like_scalar(GetParam().call, x, tail, null_tail);
        if (!same)
            same << " [" << GetParam().name << "]";
        return same;
    }
};

// Calls made only of flag-free inputs, of every length 1 to 17 and in every rounding mode:
// no flag, no errno, and flags raised before the call are left raised.
TEST_P(ArrayFlags, FlagFreeCallsRaiseNothing)
{
    const ArrayFunction array = GetParam().call;
    for (const RoundingMode& m : rounding_modes) {
        set_rounding(m.mode);
        for (std::size_t n = 1; n <= 17; ++n) {
            for (std::size_t shift = 0; shift < std::size(flag_free_x); ++shift) {
                std::vector<double> x, tail;
                for (std::size_t i = 0; i < n; ++i) {
                    x.push_back(flag_free_x[(i + shift) % std::size(flag_free_x)]);
                    tail.push_back(any_tail[(i * 3 + shift) % std::size(any_tail)]);
                }
                EXPECT_TRUE(like_scalar(x, tail, false)) << m.name;
                EXPECT_TRUE(like_scalar(x, tail, true)) << m.name;
                const Outcome raised = run(
                    n, [&](double* r) { array(n, x.data(), tail.data(), r); }, true);
                EXPECT_EQ(raised.flags, all_fp_flags) << m.name << ", " << describe(x, &tail) << ": cleared "
                                                      << flag_names(all_fp_flags & ~raised.flags);
            }
        }
    }
    set_rounding(FE_TONEAREST);
}

class VariantFlags : public ::testing::TestWithParam<LaneFunction> {
protected:
    void SetUp() override
    {
        if (!GetParam().call)
            GTEST_SKIP() << GetParam().name << " built but not run: " << GetParam().why_not;
    }
    // n elements through the variant: whole calls, the last one filled up with more
    // elements of the same kind (so that every lane of every call is one of the inputs).
    Outcome run_variant(const std::vector<double>& x, const std::vector<double>& tail, bool flags_before = false) const
    {
        const LaneFunction& v = GetParam();
        return run(
            x.size(),
            [&](double* r) {
                for (std::size_t i = 0; i < x.size(); i += v.lanes)
                    v.call(&x[i], &tail[i], &r[i]);
            },
            flags_before);
    }
};

TEST_P(VariantFlags, FlagFreeCallsRaiseNothing)
{
    const std::size_t lanes = GetParam().lanes;
    for (const RoundingMode& m : rounding_modes) {
        set_rounding(m.mode);
        for (std::size_t n = 1; n <= 9; ++n) {
            for (std::size_t shift = 0; shift < std::size(flag_free_x); ++shift) {
                const std::size_t padded = (n + lanes - 1) / lanes * lanes;
                std::vector<double> x, tail;
                for (std::size_t i = 0; i < padded; ++i) {
                    x.push_back(flag_free_x[(i + shift) % std::size(flag_free_x)]);
                    tail.push_back(any_tail[(i * 3 + shift) % std::size(any_tail)]);
                }
                const Outcome got = run_variant(x, tail);
                EXPECT_TRUE(same_outcome(got, scalar_outcome(x, &tail)))
                    << GetParam().name << ", " << m.name << ", " << describe(x, &tail);
                EXPECT_EQ(run_variant(x, tail, true).flags, all_fp_flags)
                    << GetParam().name << ", " << m.name << ": a flag raised before the call was cleared";
            }
        }
    }
    set_rounding(FE_TONEAREST);
}

// Random mixtures of main-path inputs and every kind of special element, in every
// rounding mode: the batched call raises the union of the scalar calls' flags.
std::vector<double> special_x()
{
    return {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::signaling_NaN(), inf, -inf,
            800.0, -800.0, 710.0, -745.0, -740.0, 0.0, -0.0, 0x1.6602b15b7ecf2p+9, -0x1.77af8ebeae354p+9};
}
std::vector<double> special_tail()
{
    return {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::signaling_NaN(), inf, 1e300, 0.75,
            -0.0};
}

struct Mixture {
    std::vector<double> x, tail;
};
Mixture random_mixture(std::mt19937_64& rng, std::size_t n)
{
    static const std::vector<double> sx = special_x(), st = special_tail();
    std::uniform_real_distribution<double> main_x(-744.0, 709.0), u(0.0, 1.0);
    Mixture m;
    for (std::size_t i = 0; i < n; ++i) {
        const double kind = u(rng);
        m.x.push_back(kind < 0.15 ? sx[rng() % sx.size()] : main_x(rng));
        m.tail.push_back(kind > 0.9 ? st[rng() % st.size()] : (u(rng) - 0.5) * 0x1p-40);
    }
    return m;
}

TEST_P(ArrayFlags, MixedCallsFlagsAndErrnoAreTheScalarCalls)
{
    std::mt19937_64 rng(10);
    for (const RoundingMode& m : rounding_modes) {
        set_rounding(m.mode);
        for (int call = 0; call < 500; ++call) {
            const Mixture mix = random_mixture(rng, 1 + rng() % 40);
            EXPECT_TRUE(like_scalar(mix.x, mix.tail, call % 2 == 1)) << m.name;
        }
    }
    set_rounding(FE_TONEAREST);
}

TEST_P(VariantFlags, MixedCallsFlagsAndErrnoAreTheScalarCalls)
{
    std::mt19937_64 rng(11);
    const std::size_t lanes = GetParam().lanes;
    for (const RoundingMode& m : rounding_modes) {
        set_rounding(m.mode);
        for (int call = 0; call < 500; ++call) {
            const Mixture mix = random_mixture(rng, lanes * (1 + rng() % 3));
            EXPECT_TRUE(same_outcome(run_variant(mix.x, mix.tail), scalar_outcome(mix.x, &mix.tail)))
                << GetParam().name << ", " << m.name << ", " << describe(mix.x, &mix.tail);
        }
    }
    set_rounding(FE_TONEAREST);
}

INSTANTIATE_TEST_SUITE_P(Declared, VariantFlags, ::testing::ValuesIn(vector_variants()), variant_name);
INSTANTIATE_TEST_SUITE_P(Paths, ArrayFlags, ::testing::ValuesIn(array_paths()), array_path_name);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(VariantFlags);

// Long runs of main-path inputs, none special: the path a round of whole blocks takes
// when nothing sends it to the scalar patch.  x over the whole vector domain (subnormal
// results included), tails up to 2^-10; bits of every element, and the flags and errno of
// calls of every length up to a few rounds.
Mixture main_path_run(std::uint64_t seed, std::size_t n)
{
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> ux(-744.0, 709.0), low(-744.0, -700.0), e(-60.0, -10.0), u(0.0, 1.0);
    Mixture m;
    for (std::size_t i = 0; i < n; ++i) {
        m.x.push_back(u(rng) < 0.05 ? low(rng) : ux(rng));
        const double t = std::exp2(e(rng));
        m.tail.push_back(u(rng) < 0.1 ? 0.0 : u(rng) < 0.5 ? -t : t);
    }
    return m;
}

// The array computed in place, over x and over tail: the scalar calls' bits, flags and errno.
void expect_in_place_like_scalar(ArrayFunction array, const Mixture& inputs, const std::string& what)
{
    const std::size_t n = inputs.x.size();
    const Outcome want = scalar_outcome(inputs.x, &inputs.tail);
    std::vector<double> over_x = inputs.x, over_tail = inputs.tail;
    const Outcome in_x = run(n, [&](double* r) {
        array(n, over_x.data(), inputs.tail.data(), over_x.data());
        std::copy(over_x.begin(), over_x.end(), r);
    });
    const Outcome in_tail = run(n, [&](double* r) {
        array(n, inputs.x.data(), over_tail.data(), over_tail.data());
        std::copy(over_tail.begin(), over_tail.end(), r);
    });
    EXPECT_TRUE(same_outcome(in_x, want)) << what << ", in place over x";
    EXPECT_TRUE(same_outcome(in_tail, want)) << what << ", in place over tail";
}

TEST_P(ArrayFlags, LongMainPathRunsBitsFlagsAndErrnoAreTheScalarCalls)
{
    const ArrayFunction array = GetParam().call;
    const std::size_t n = 100'003;  // not a multiple of any round
    const Mixture run_inputs = main_path_run(12, n);
    for (const RoundingMode& m : rounding_modes) {
        set_rounding(m.mode);
        for (const bool null_tail : {false, true})
            EXPECT_TRUE(like_scalar(run_inputs.x, run_inputs.tail, null_tail)) << m.name << ", one long run";

        // In place, over x and over tail.
        expect_in_place_like_scalar(array, run_inputs, m.name + (", " + GetParam().name));

        // Calls of every length 1 to 80, each its own flags: a call whose results are all
        // normal must not raise underflow, one with a subnormal result must.
        std::size_t start = 0;
        for (std::size_t len = 1; len <= 80; ++len, start += len) {
            const std::vector<double> x(run_inputs.x.begin() + start, run_inputs.x.begin() + start + len);
            const std::vector<double> t(run_inputs.tail.begin() + start, run_inputs.tail.begin() + start + len);
            EXPECT_TRUE(like_scalar(x, t, len % 2 == 0)) << m.name;
        }
    }
    set_rounding(FE_TONEAREST);
}

// Long runs inside the narrower test of the tiles (|x| < 709, |tail| < 1/8), where whole
// tiles go through the software pipeline, with sparse elements that fail it at random
// places (special values, x below -709 with subnormal results, large tails, and tails that
// push a result in range out of it): each such element drains the pipeline, is answered
// with its tile block by block, and the pipeline fills again.  Bits, flags and errno of
// every element; in place; and calls of lengths around the pipeline's depth, each its own
// flags.
// Elements whose x is inside the tiles' test but whose tail is not, and which the scalar
// call answers with ERANGE: e^(x + tail) overflows (x + tail above 709.79) or is zero
// (below -745.14).  Only the tail's check keeps them off the vector path, and only errno
// tells the difference: the vector steps too give +inf or 0 with overflow or underflow.
const std::pair<double, double> range_leaving_pairs[] = {
    {708.5, 2.0}, {708.5, 1.5}, {708.9, 1.0}, {708.0, 1.9}, {-708.0, -37.5}, {-708.5, -38.0}, {-707.5, -40.0}};

Mixture tile_path_run(std::uint64_t seed, std::size_t n, std::size_t sparse)
{
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> ux(-708.9, 708.9), low(-744.0, -709.0), e(-60.0, -10.0), u(0.0, 1.0);
    static const std::vector<double> sx = special_x(), st = special_tail();
    Mixture m;
    for (std::size_t i = 0; i < n; ++i) {
        m.x.push_back(ux(rng));
        const double t = std::exp2(e(rng));
        m.tail.push_back(u(rng) < 0.1 ? 0.0 : u(rng) < 0.5 ? -t : t);
    }
    for (std::size_t j = 0; j < sparse; ++j) {
        const std::size_t at = rng() % n;
        const double kind = u(rng);
        if (kind < 0.4)
            m.x[at] = sx[rng() % sx.size()];
        else if (kind < 0.7)
            m.x[at] = low(rng);
        else if (kind < 0.9)
            m.tail[at] = kind < 0.85 ? st[rng() % st.size()] : 0.125;
        else if (kind < 0.95)
            std::tie(m.x[at], m.tail[at]) = range_leaving_pairs[rng() % std::size(range_leaving_pairs)];
        else if (kind < 0.975)
            std::tie(m.x[at], m.tail[at]) = std::pair{708.5 + 0.4 * u(rng), 1.3 + 0.7 * u(rng)};  // sum > 709.8
        else
            std::tie(m.x[at], m.tail[at]) = std::pair{-708.0 - 0.9 * u(rng), -37.2 - 2.8 * u(rng)};  // < -745.2
    }
    return m;
}


TEST_P(ArrayFlags, PipelinedTilesWithSparseExceptions)
{
    const ArrayFunction array = GetParam().call;
    const std::size_t n = 40'009;
    for (const std::size_t sparse : {std::size_t{0}, std::size_t{60}}) {
        const Mixture run_inputs = tile_path_run(13 + sparse, n, sparse);
        for (const RoundingMode& m : rounding_modes) {
            set_rounding(m.mode);
            for (const bool null_tail : {false, true})
                EXPECT_TRUE(like_scalar(run_inputs.x, run_inputs.tail, null_tail))
                    << m.name << ", " << sparse << " sparse elements";

            expect_in_place_like_scalar(array, run_inputs,
                                        std::string(m.name) + ", " + std::to_string(sparse) + " sparse, " +
                                            GetParam().name);
        }
    }
    // Lengths from 1 to 700 (tiles of 64 elements, four in flight), from misaligned starts,
    // with one element outside the tiles' test at a varying place in every third call.
    const Mixture clean = tile_path_run(14, 2000, 0);
    std::mt19937_64 rng(15);
    for (const RoundingMode& m : rounding_modes) {
        set_rounding(m.mode);
        for (std::size_t len = 1; len <= 700; len += (len < 300 ? 1 : 7)) {
            const std::size_t start = len % 5;
            std::vector<double> x(clean.x.begin() + start, clean.x.begin() + start + len);
            const std::vector<double> t(clean.tail.begin() + start, clean.tail.begin() + start + len);
            if (len % 3 == 0)
                x[rng() % len] = len % 2 ? 710.0 : -720.0;
            EXPECT_TRUE(like_scalar(x, t, len % 2 == 0)) << m.name << ", length " << len;
        }
    }
    set_rounding(FE_TONEAREST);
}

// One range-leaving element in a run of 512 (eight tiles of 64) at places after the fifth
// tile, where the pipeline is full and the tiles' test of each tile is made by the loop
// body before it: a test that read the wrong tile's tails would let the element through
// the vector steps, which set no errno.
TEST_P(ArrayFlags, TailsThatLeaveTheRangeAfterTheFifthTile)
{
    const Mixture clean = tile_path_run(16, 512, 0);
    // x below 1/8 in magnitude around the element, which would pass a tiles' test that
    // compared x's lanes with the tails' bound and the tails' with x's.
    Mixture small_x = clean;
    for (double& v : small_x.x)
        v = std::ldexp(v, -13);
    const Mixture* const backgrounds[] = {&clean, &small_x};
    for (const RoundingMode& m : rounding_modes) {
        set_rounding(m.mode);
        for (const std::size_t at : {320, 383, 384, 400, 447, 448, 500, 511}) {
            for (const auto& [x_at, tail_at] : range_leaving_pairs) {
                for (const Mixture* background : backgrounds) {
                    Mixture run_inputs = *background;
                    run_inputs.x[at] = x_at;
                    run_inputs.tail[at] = tail_at;
                    const Outcome got = run(512, [&](double* r) {
                        GetParam().call(512, run_inputs.x.data(), run_inputs.tail.data(), r);
                    });
                    EXPECT_TRUE(same_outcome(got, scalar_outcome(run_inputs.x, &run_inputs.tail)))
                        << GetParam().name << ", " << m.name << ", element " << at << " = (" << hex(x_at) << ", "
                        << hex(tail_at) << ")" << (background == &small_x ? ", small x around it" : "");
                }
            }
        }
    }
    set_rounding(FE_TONEAREST);
}

// Main-path inputs whose bit patterns have zero low words (x a multiple of 1/8, tails 0
// or powers of two), with one element outside the tests of the tiles and of the register
// loop (x at 708 or beyond, a subnormal or overflowing result, a tail at 1/8 or more, NaN,
// infinities; low words zero too) at places in every block and round.  Those tests read
// the high words of x and of the tails; a test that read the low words would see only
// zeros and send the element down the vector steps, which give another result or flags
// and set no errno.
Mixture zero_low_words(std::uint64_t seed, std::size_t n)
{
    std::mt19937_64 rng(seed);
    std::uniform_int_distribution<int> eighths(-5663, 5663), exponent(-60, -4), coin(0, 3);
    Mixture m{std::vector<double>(n), std::vector<double>(n)};
    for (std::size_t i = 0; i < n; ++i) {
        m.x[i] = eighths(rng) / 8.0;  // |x| < 708
        const int c = coin(rng);
        m.tail[i] = c == 0 ? 0.0 : std::ldexp(c == 1 ? -1.0 : 1.0, exponent(rng));
    }
    return m;
}
const std::pair<double, double> outside_with_zero_low_words[] = {
    {708.0, 0.0},   {-708.0, 0.0},  {709.5, 0.0},  {-720.0, 0.0}, {-745.5, 0.0},   {800.0, 0.0},
    {1.0, 0.125},   {709.0, 1.0},   {1.0, 0.5},    {inf, 0.0},    {-inf, 0.0},     {from_bits(0x7FF8000000000000), 0.0},
    {1.0, inf},     {-708.0, -0x1p-4}};

TEST_P(ArrayFlags, OutsideLanesAmongZeroLowWords)
{
    constexpr std::size_t n = 256;
    const Mixture clean = zero_low_words(17, n);
    for (const RoundingMode& m : rounding_modes) {
        set_rounding(m.mode);
        for (const std::size_t at : {0, 1, 3, 5, 7, 12, 23, 31, 40, 63, 64, 97, 130, 191, 200, 255}) {
            for (const auto& [x_at, tail_at] : outside_with_zero_low_words) {
                Mixture inputs = clean;
                inputs.x[at] = x_at;
                inputs.tail[at] = tail_at;
                EXPECT_TRUE(like_scalar(inputs.x, inputs.tail, false)) << m.name << ", element " << at;
                if (tail_at == 0.0)
                    EXPECT_TRUE(like_scalar(inputs.x, inputs.tail, true)) << m.name << ", element " << at;
            }
        }
    }
    set_rounding(FE_TONEAREST);
}

// k = -0 (the rounding instruction's zero, for x in (-0.35, -0]) against k = +0 (the
// integer conversion's): the steps through a scalar vocabulary whose truncation gives a
// zero of a chosen sign and which records w (the one division) and y (what is scaled).
struct Probe {
    double k, w, y;
};
thread_local Probe probe;

template <bool negative_zero>
struct ZeroSignLanes : expd_detail::ScalarLanes<expd_detail::Truncation::to_int32> {
    using Whole = double;
    static double truncate(double t)
    {
        const double k = static_cast<double>(static_cast<std::int32_t>(t));  // the conversion's flags
        probe.k = k == 0.0 ? (negative_zero ? -0.0 : 0.0) : k;
        return probe.k;
    }
    static double to_double(double k) { return k; }
    static double div(double a, double b) { return probe.w = a / b; }
    static double scale(double y, double k)
    {
        probe.y = y;
        return expd_detail::scalb(y, k);
    }
};

TEST(ZeroK, ANegativeZeroKLeavesWYAndTheResultUnchanged)
{
    // x with its sign bit set and k = 0: x adds -1/2, and t lies in (-1, -0], where the
    // rounding toward zero gives -0.
    const double xs[] = {-0.0, -0x1p-1074, -0x1p-1022, -1e-300, -0x1p-60, -0x1p-30, -0x1.5p-2, -0x1.62p-2};
    const double tails[] = {0.0, -0.0, 0x1p-60, -0x1p-60, 0x1p-1074, -0x1p-1074, 1e-310, 0x1p-10, -0x1p-5};
    for (const RoundingMode& m : rounding_modes) {
        set_rounding(m.mode);
        for (double x : xs) {
            for (double tail : tails) {
                Probe with[2];
                const Outcome positive = run(1, [&](double* r) {
                    r[0] = expd_detail::exp_steps<ZeroSignLanes<false>>(x, tail);
                    with[0] = probe;
                });
                const Outcome negative = run(1, [&](double* r) {
                    r[0] = expd_detail::exp_steps<ZeroSignLanes<true>>(x, tail);
                    with[1] = probe;
                });
                const std::string what = std::string(m.name) + ", x=" + hex(x) + " tail=" + hex(tail);
                ASSERT_EQ(with[0].k, 0.0) << what << ": not a zero k";
                EXPECT_FALSE(std::signbit(with[0].k)) << what;
                EXPECT_TRUE(std::signbit(with[1].k)) << what;
                EXPECT_TRUE(same_bits(with[0].w, with[1].w))
                    << what << ": w " << hex(with[0].w) << " with k = +0, " << hex(with[1].w) << " with k = -0";
                EXPECT_TRUE(same_bits(with[0].y, with[1].y))
                    << what << ": y " << hex(with[0].y) << " with k = +0, " << hex(with[1].y) << " with k = -0";
                EXPECT_TRUE(same_outcome(negative, positive)) << what << " (k = -0 against k = +0)";
                // The probe is the routine: with k = +0 it gives the scalar call's bits.
                EXPECT_TRUE(same_bits(positive.results[0], scalar_exp(x, tail))) << what;
            }
        }
    }
    set_rounding(FE_TONEAREST);
}

}  // namespace
