// __exp__D_array and the vector variants: every element bit for bit the scalar result,
// with the scalar calls' exception flags and errno.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "expd.h"
#include "support/fenv_access.h"
#include "support/fp_bits.h"
#include "support/lane_functions.h"
#include "support/special_inputs.h"
#include "support/vector_check.h"

#if EXPD_TEST_INTERNALS
#include "exp_lanes.h"
#endif
#if defined(__x86_64__)
#include "cpu_features.h"
#endif

namespace {

using namespace expd_test;

using special::inf;
using special::quiet_nan;
using special::signalling_nan;

// Inputs off the vector path or at its edges, placed at every lane position by the tests
// below: x beyond the limits or so near them that the result overflows or is zero, and
// tails past the vector domain's bound, each with x on both sides of the domain's edges.
const double special_x[] = {inf, -inf, quiet_nan, signalling_nan, from_bits(0xFFF8000000001234), 800.0, -800.0,
                            1e308, -1e308, special::above_overflow_limit, special::below_underflow_limit,
                            special::underflow_limit, special::overflow_limit, 710.0, 709.5, -745.0, -740.0,
                            -745.5, -746.0, -750.0};
const double special_tail[] = {quiet_nan, inf, -inf, 1e300, -1e300, 0.75, -0.75, 0.9, -0.9, 0.2, -0.2};
const double x_with_special_tail[] = {1.0, 709.0, 708.0, -744.0, -745.5, special::underflow_limit};

// Random main-path inputs, with a special x or tail dropped into every eighth element at a
// position that walks through all lanes.
struct Batch {
    std::vector<double> x, tail;
};
Batch random_batch(std::uint64_t seed, std::size_t n)
{
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> ux(-752.0, 717.0), e(-60.0, -5.0), coin(0.0, 1.0);
    Batch b;
    for (std::size_t i = 0; i < n; ++i) {
        b.x.push_back(ux(rng));
        const double t = std::exp2(e(rng));
        b.tail.push_back(coin(rng) < 0.125 ? 0.0 : coin(rng) < 0.5 ? -t : t);
    }
    for (std::size_t block = 0; block * 8 < n; ++block) {
        const std::size_t i = block * 8 + block % 8;
        if (i >= n)
            break;
        if (block % 3 == 2)
            b.tail[i] = special_tail[(block / 3) % std::size(special_tail)];
        else
            b.x[i] = special_x[block % std::size(special_x)];
    }
    return b;
}

void expect_same_as_scalar(const Batch& b, const std::vector<double>& got, const char* what)
{
    std::size_t misses = 0;
    for (std::size_t i = 0; i < got.size(); ++i) {
        const double want = __exp__D(b.x[i], b.tail[i]);
        if (!same_bits(got[i], want) && misses++ < 5)
            ADD_FAILURE() << what << " element " << i << ": x=" << hex(b.x[i]) << " tail=" << hex(b.tail[i])
                          << " got " << hex(got[i]) << " scalar " << hex(want);
    }
    EXPECT_EQ(misses, 0u) << what << ": of " << got.size();
}

// 10^7 inputs where __exp__D_array runs a SIMD loop on this CPU.  Elsewhere it is the
// scalar loop over __exp__D, compared here with itself: 10^5 inputs still put every
// special input at every position, at a hundredth of the time under an emulator.
std::size_t differential_size()
{
#if defined(__aarch64__)
    const bool simd_loop = true;
#elif defined(__x86_64__) || defined(__i386__)
    const bool simd_loop = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#else
    const bool simd_loop = false;
#endif
    return simd_loop ? 10'000'000 : 100'000;
}

// Each loop behind __exp__D_array that this CPU can run: the load-time choice, and each
// SIMD loop called directly (support/lane_functions.h).
class ArrayLoop : public ::testing::TestWithParam<ArrayPath> {
protected:
    void SetUp() override
    {
        if (!GetParam().call)
            GTEST_SKIP() << GetParam().name << " built but not run: " << GetParam().why_not;
    }
};

TEST_P(ArrayLoop, MatchesTheScalarRoutineOnRandomInputs)
{
    const std::size_t n = differential_size();
    const Batch b = random_batch(1, n);
    std::vector<double> got(n);
    GetParam().call(n, b.x.data(), b.tail.data(), got.data());
    expect_same_as_scalar(b, got, GetParam().name.c_str());
}

// Bits, flags and errno of every vector, each vector's flags from a block of 16 copies of it.
TEST_P(ArrayLoop, KnownAnswerVectorsInEveryRoundingMode) { expect_vectors_match_in_batches(GetParam().call); }

using ArrayFunction = void (*)(std::size_t n, const double* x, const double* tail, double* result);

// Lengths 0 to 17 at every alignment, with guards around the output; NULL tail; in place.
void check_lengths_alignment_null_tail_in_place(ArrayFunction array)
{
    const Batch b = random_batch(2, 64);
    alignas(64) double xs[64], ts[64], out[64];
    for (std::size_t n = 0; n <= 17; ++n) {
        for (std::size_t offset = 0; offset < 4; ++offset) {  // 0 to 3 doubles past a 32-byte boundary
            for (std::size_t i = 0; i < 40; ++i) {
                xs[i] = b.x[i];
                ts[i] = b.tail[i];
                out[i] = -1.0;  // guard
            }
            array(n, xs + offset, ts + offset, out + offset);
            for (std::size_t i = 0; i < 40; ++i) {
                if (i < offset || i >= offset + n) {
                    EXPECT_EQ(out[i], -1.0) << "n=" << n << " offset=" << offset << ": wrote element " << i;
                } else {
                    EXPECT_TRUE(same_bits(out[i], __exp__D(xs[i], ts[i])))
                        << "n=" << n << " offset=" << offset << " element " << i - offset;
                }
            }
            // NULL tail means all tails zero; in place over x, and over tail.
            array(n, xs + offset, nullptr, out + offset);
            for (std::size_t i = offset; i < offset + n; ++i)
                EXPECT_TRUE(same_bits(out[i], __exp__D(xs[i], 0.0))) << "NULL tail, n=" << n;
            double in_x[24], in_t[24];
            for (std::size_t i = 0; i < n; ++i) {
                in_x[i] = xs[offset + i];
                in_t[i] = ts[offset + i];
            }
            array(n, xs + offset, ts + offset, xs + offset);
            array(n, in_x, ts + offset, ts + offset);
            for (std::size_t i = 0; i < n; ++i) {
                EXPECT_TRUE(same_bits(xs[offset + i], __exp__D(in_x[i], in_t[i]))) << "in place over x, n=" << n;
                EXPECT_TRUE(same_bits(ts[offset + i], __exp__D(in_x[i], in_t[i]))) << "in place over tail, n=" << n;
            }
        }
    }
    array(0, nullptr, nullptr, nullptr);  // n = 0 touches nothing
}

TEST_P(ArrayLoop, LengthsAlignmentNullTailAndInPlace) { check_lengths_alignment_null_tail_in_place(GetParam().call); }

#if EXPD_TEST_INTERNALS
// The element-by-element loop behind __exp__D_array where the CPU has no AVX2 (and on
// targets without a SIMD version), run here whatever the load-time choice picked.
TEST(ExpArray, ScalarLoopLengthsAlignmentNullTailAndInPlace)
{
    check_lengths_alignment_null_tail_in_place(expd_detail::exp_array_scalar);
}

TEST(ExpArray, ScalarLoopKnownAnswerVectors) { expect_vectors_match_in_batches(expd_detail::exp_array_scalar); }

#if defined(__x86_64__)
// The load-time choice takes the widest loop the features allow, and never one they do not.
TEST(LoadTimeChoice, WidestLoopTheFeaturesAllow)
{
    using expd_detail::CpuFeatures;
    const struct {
        CpuFeatures cpu;
        ArrayFunction want;
        const char* what;
    } cases[] = {
        {{false, false, false}, expd_detail::exp_array_scalar, "nothing"},
        {{true, false, false}, expd_detail::exp_array_scalar, "FMA without AVX2"},
        {{true, true, false}, expd_detail::exp_array_avx2, "AVX2 with FMA"},
        {{true, true, true}, expd_detail::exp_array_avx512, "AVX-512"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(expd_detail::choose_array_function(c.cpu), c.want) << c.what;
}
#endif
#endif

#if defined(__x86_64__)
// cpu_features(), which makes the load-time choice and decides the skips of the loops
// above, against the compiler's own CPU test (which also checks the state the OS saves):
// a fault that hid AVX-512 or AVX2 from the choice would hide it from the tests as well.
TEST(LoadTimeChoice, FeaturesAgreeWithTheCompilersCpuTest)
{
    __builtin_cpu_init();
    const expd_detail::CpuFeatures cpu = expd_detail::cpu_features();
    const bool avx2_fma = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    const bool avx512 = avx2_fma && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
                        __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512bw");
    EXPECT_EQ(cpu.fma, __builtin_cpu_supports("fma") != 0);
    EXPECT_EQ(cpu.avx2_fma, avx2_fma);
    EXPECT_EQ(cpu.avx512, avx512);
}
#endif

// The flags and errno of one call of f over the block, against those of the scalar calls.
template <class F>
void expect_flags_and_errno_like_scalar(const std::vector<double>& x, const std::vector<double>& t, F f,
                                        const std::string& what)
{
    std::vector<double> got(x.size());
    clear_flags(all_fp_flags);
    errno = 0;
    f(x.data(), t.data(), got.data());
    const int flags = test_flags(all_fp_flags);
    const int err = errno;

    clear_flags(all_fp_flags);
    errno = 0;
    for (std::size_t i = 0; i < x.size(); ++i)
        (void)__exp__D(x[i], t[i]);
    const int scalar_flags = test_flags(all_fp_flags);
    const int scalar_err = errno;
    clear_flags(all_fp_flags);
    EXPECT_EQ(flags, scalar_flags) << what << ": raised" << flag_names(flag_bits(flags)) << ", the scalar calls"
                                   << flag_names(flag_bits(scalar_flags));
    EXPECT_EQ(err, scalar_err) << what << ": errno";
}

// Blocks of `lanes` elements: exact results (x = 0, which raise nothing) around one
// special element at each position, so that any flag is that element's.
template <class F>
void check_special_lanes(int lanes, F f, const std::string& name)
{
    for (int pos = 0; pos < lanes; ++pos) {
        for (double sx : special_x) {
            std::vector<double> x(lanes, 0.0), t(lanes, 0.0);
            x[pos] = sx;
            expect_flags_and_errno_like_scalar(x, t, f, name + ": x=" + hex(sx) + " at lane " + std::to_string(pos));
        }
        for (double st : special_tail)
            for (double sx : x_with_special_tail) {
                std::vector<double> x(lanes, 0.0), t(lanes, 0.0);
                x[pos] = sx;
                t[pos] = st;
                expect_flags_and_errno_like_scalar(
                    x, t, f, name + ": x=" + hex(sx) + " tail=" + hex(st) + " at lane " + std::to_string(pos));
            }
    }
    // All lanes exact: no flag at all (the harmless values of special lanes raise nothing).
    std::vector<double> x(lanes, 0.0), t(lanes, 0.0);
    expect_flags_and_errno_like_scalar(x, t, f, name + ": exact lanes");
}

TEST_P(ArrayLoop, FlagsAndErrnoAreTheScalarCalls)
{
    const ArrayFunction array = GetParam().call;
    for (int lanes : {4, 8, 16})
        check_special_lanes(
            lanes, [lanes, array](const double* x, const double* t, double* r) { array(lanes, x, t, r); },
            GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Paths, ArrayLoop, ::testing::ValuesIn(array_paths()), array_path_name);

class VectorVariant : public ::testing::TestWithParam<LaneFunction> {
protected:
    void SetUp() override
    {
        if (!GetParam().call)
            GTEST_SKIP() << GetParam().name << " built but not run: " << GetParam().why_not;
    }
    // The variant over whole blocks of n elements.
    std::vector<double> run(const std::vector<double>& x, const std::vector<double>& t) const
    {
        const LaneFunction& v = GetParam();
        std::vector<double> r(x.size());
        for (std::size_t i = 0; i + v.lanes <= x.size(); i += v.lanes)
            v.call(&x[i], &t[i], &r[i]);
        return r;
    }
};

TEST_P(VectorVariant, MatchesTheScalarRoutine)
{
    const Batch b = random_batch(3, 2'000'000);
    expect_same_as_scalar(b, run(b.x, b.tail), GetParam().name.c_str());
}

// Bits, flags and errno of every vector, one vector per call.
TEST_P(VectorVariant, KnownAnswerVectors)
{
    const LaneFunction& v = GetParam();
    expect_vectors_match_in_batches(
        [&v](std::size_t n, const double* x, const double* t, double* r) {
            for (std::size_t i = 0; i < n; i += v.lanes)
                v.call(x + i, t + i, r + i);
        },
        v.lanes);
}

TEST_P(VectorVariant, FlagsAndErrnoAreTheScalarCalls)
{
    check_special_lanes(GetParam().lanes, GetParam().call, GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Declared, VectorVariant, ::testing::ValuesIn(vector_variants()), variant_name);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(VectorVariant);

}  // namespace
