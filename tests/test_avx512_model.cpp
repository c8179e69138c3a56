// The AVX-512 tiles' logic on any x86-64 CPU: the vocabulary of src/lanes_avx512.h and the
// lane loop of src/exp_lanes_loop.h, instantiated over a scalar model of the AVX-512F
// intrinsics (avx512_model/immintrin.h), against the scalar calls: bits, flags and errno.
//
// This catches a fault in what the vocabulary does with the lanes (their order in the
// tiles' test, the opmasks, the partial block's mask and stand-in lanes, the exponent
// fields of the scaling, the tiles' bounds) on CPUs that cannot run the instructions.  It
// cannot catch a fault in the instructions' semantics as the model states them: the
// AVX-512 rows of ArrayLoop.* and ArrayFlags.* run the real instructions where the CPU
// has them.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "expd.h"
#include "support/fenv_access.h"
#include "support/fp_bits.h"

// The vocabulary's guard asks for a file compiled for AVX-512F, AVX2 and FMA; here the
// model's <immintrin.h> (first on this file's include path) provides what it uses.
#define EXPD_AVX512_MODEL 1
#define __AVX512F__ 1
#define __AVX2__ 1
#define __FMA__ 1
#include "exp_lanes_loop.h"
#include "lanes_avx512.h"
#undef __AVX512F__
#undef __AVX2__
#undef __FMA__

#include "cpu_features.h"

namespace {

using namespace expd_test;

// The AVX-512 loops over the model, as exp_lanes_avx512.cpp instantiates them: the tile
// ring (normal results), the tile ring with the general scaling, the register loop, and
// the vector variant's body called one vector at a time.
using Loop = void (*)(std::size_t n, const double* x, const double* tail, double* result);
template <bool normal>
void model_tiles(std::size_t n, const double* x, const double* tail, double* result)
{
    if (tail)
        expd_detail::exp_array_tiles<expd_detail::Avx512Lanes, 1, 8, true, normal>(n, x, tail, result);
    else
        expd_detail::exp_array_tiles<expd_detail::Avx512Lanes, 1, 8, false, normal>(n, x, nullptr, result);
}
template <int N>
void model_registers(std::size_t n, const double* x, const double* tail, double* result)
{
    if (tail)
        expd_detail::exp_array_registers<expd_detail::Avx512Lanes, N, true>(n, x, tail, result);
    else
        expd_detail::exp_array_registers<expd_detail::Avx512Lanes, N, false>(n, x, nullptr, result);
}
// Whole vectors through exp_lanes (the body of _ZGVeN8vv), the rest through the scalar
// routine: a zero tail for NULL, as the variant's caller passes it.
void model_variant(std::size_t n, const double* x, const double* tail, double* result)
{
    using L = expd_detail::Avx512Lanes<1>;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const L::Vec t = tail ? L::load(tail + i) : L::zero();
        L::store(result + i, expd_detail::exp_lanes<expd_detail::Avx512Lanes, 1>(L::load(x + i), t));
    }
    for (; i < n; ++i)
        result[i] = __exp__D(x[i], tail ? tail[i] : 0.0);
}

struct ModelLoop {
    const char* name;
    Loop loop;
};
const ModelLoop model_loops[] = {
    {"tiles", model_tiles<true>},
    {"tiles, general scaling", model_tiles<false>},
    {"registers, 4 blocks", model_registers<4>},
    {"registers, 3 blocks", model_registers<3>},
    {"registers, 1 block", model_registers<1>},
    {"_ZGVeN8vv body", model_variant},
};

double (*volatile scalar_exp)(double, double) = __exp__D;

struct Outcome {
    int flags, err;
    std::vector<double> r;
};

Outcome model_call(Loop loop, const std::vector<double>& x, const std::vector<double>& t, bool null_tail)
{
    Outcome o{0, 0, std::vector<double>(x.size())};
    clear_flags(all_fp_flags);
    errno = 0;
    loop(x.size(), x.data(), null_tail ? nullptr : t.data(), o.r.data());
    o.flags = test_flags(all_fp_flags);
    o.err = errno;
    return o;
}
Outcome scalar_calls(const std::vector<double>& x, const std::vector<double>& t, bool null_tail)
{
    Outcome o{0, 0, std::vector<double>(x.size())};
    clear_flags(all_fp_flags);
    errno = 0;
    for (std::size_t i = 0; i < x.size(); ++i)
        o.r[i] = scalar_exp(x[i], null_tail ? 0.0 : t[i]);
    o.flags = test_flags(all_fp_flags);
    o.err = errno;
    return o;
}

::testing::AssertionResult like_scalar(Loop loop, const std::vector<double>& x, const std::vector<double>& t,
                                       bool null_tail)
{
    const Outcome got = model_call(loop, x, t, null_tail), want = scalar_calls(x, t, null_tail);
    clear_flags(all_fp_flags);
    if (got.flags != want.flags)
        return ::testing::AssertionFailure() << "flags " << got.flags << ", scalar calls " << want.flags;
    if (got.err != want.err)
        return ::testing::AssertionFailure() << "errno " << got.err << ", scalar calls " << want.err;
    for (std::size_t i = 0; i < x.size(); ++i)
        if (!same_bits(got.r[i], want.r[i]))
            return ::testing::AssertionFailure() << "element " << i << " (" << hex(x[i]) << ", " << hex(t[i])
                                                 << "): " << hex(got.r[i]) << ", scalar call " << hex(want.r[i]);
    return ::testing::AssertionSuccess();
}

// Every loop above.
::testing::AssertionResult like_scalar(const std::vector<double>& x, const std::vector<double>& t, bool null_tail)
{
    for (const ModelLoop& m : model_loops) {
        ::testing::AssertionResult r = like_scalar(m.loop, x, t, null_tail);
        if (!r)
            return r << " (" << m.name << ")";
    }
    return ::testing::AssertionSuccess();
}

class Avx512Model : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The model's fused steps are the FMA instruction or libm's fma; without the
        // instruction the run is slow under an emulator and adds nothing.
        if (!expd_detail::cpu_features().fma)
            GTEST_SKIP() << "the model runs on CPUs with FMA";
    }
};

const int rounding_modes[] = {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO};

// Main-path inputs inside the tiles' test, with a few elements that fail it.
void tile_inputs(std::mt19937_64& rng, std::size_t n, std::size_t sparse, std::vector<double>& x,
                 std::vector<double>& t)
{
    std::uniform_real_distribution<double> ux(-708.9, 708.9), e(-60.0, -10.0), u(0.0, 1.0);
    const double odd_x[] = {NAN, INFINITY, -INFINITY, 800.0, -800.0, 710.0, -740.0, -745.5, 709.5};
    const double odd_t[] = {NAN, INFINITY, 1e300, 0.75, 0.125, -0.2};
    x.resize(n);
    t.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        x[i] = ux(rng);
        t[i] = u(rng) < 0.1 ? 0.0 : std::copysign(std::exp2(e(rng)), u(rng) - 0.5);
    }
    for (std::size_t j = 0; j < sparse; ++j) {
        const std::size_t at = rng() % n;
        const double kind = u(rng);
        if (kind < 0.4)
            x[at] = odd_x[rng() % std::size(odd_x)];
        else if (kind < 0.7)
            t[at] = odd_t[rng() % std::size(odd_t)];
        else if (kind < 0.85)
            x[at] = -744.0 + 35.0 * u(rng);  // subnormal results
        else
            std::tie(x[at], t[at]) = u(rng) < 0.5 ? std::pair{708.5, 2.0} : std::pair{-708.0, -38.0};  // ERANGE
    }
}

// Every length from 0 to 300 (partial blocks of 1 to 7, whole tiles, the pipeline full and
// drained), each its own call, with and without tails, in every rounding mode.
TEST_F(Avx512Model, EveryLengthLikeTheScalarCalls)
{
    std::mt19937_64 rng(21);
    for (const int mode : rounding_modes) {
        set_rounding(mode);
        for (std::size_t n = 0; n <= 300; ++n) {
            std::vector<double> x, t;
            tile_inputs(rng, n, n % 4 == 0 ? 0 : 1, x, t);
            EXPECT_TRUE(like_scalar(x, t, false)) << "length " << n << ", mode " << mode;
            EXPECT_TRUE(like_scalar(x, t, true)) << "length " << n << ", NULL tail, mode " << mode;
        }
    }
    set_rounding(FE_TONEAREST);
}

// Long runs through the pipeline with sparse elements outside the tiles' test.
TEST_F(Avx512Model, LongRunsWithSparseExceptions)
{
    std::mt19937_64 rng(22);
    for (const int mode : rounding_modes) {
        set_rounding(mode);
        std::vector<double> x, t;
        tile_inputs(rng, 20'011, 40, x, t);
        EXPECT_TRUE(like_scalar(x, t, false)) << "mode " << mode;
        EXPECT_TRUE(like_scalar(x, t, true)) << "NULL tail, mode " << mode;
    }
    set_rounding(FE_TONEAREST);
}

// One range-leaving element after the fifth tile: only errno tells it from the steps.
// Around it, main-path inputs, or x below 1/8 in magnitude, which would pass a tiles'
// test that compared x's lanes with the tails' bound and the tails' with x's.
TEST_F(Avx512Model, TailsThatLeaveTheRangeAfterTheFifthTile)
{
    std::mt19937_64 rng(23);
    std::vector<double> clean_x, clean_t;
    tile_inputs(rng, 512, 0, clean_x, clean_t);
    std::vector<double> small_x = clean_x;
    for (double& v : small_x)
        v = std::ldexp(v, -13);  // |x| < 0.09
    for (const auto* background : {&clean_x, &small_x}) {
        for (const std::size_t at : {320, 383, 384, 400, 447, 448, 511}) {
            for (const auto& [xa, ta] : {std::pair{708.5, 2.0}, std::pair{708.9, 1.0}, std::pair{-708.0, -37.5}}) {
                std::vector<double> x = *background, t = clean_t;
                x[at] = xa;
                t[at] = ta;
                EXPECT_TRUE(like_scalar(x, t, false))
                    << "element " << at << " = (" << xa << ", " << ta << ")"
                    << (background == &small_x ? ", small x around it" : "");
            }
        }
    }
}

// Main-path inputs whose bit patterns have zero low words (x a multiple of 1/8, tails 0
// or powers of two), with one element outside the tests of the tiles and of the register
// loop at places in every block and round.  Those tests read the high words; a test that
// read the low words would see only zeros and let the element through the vector steps.
// (Finite outside elements only: the model traps on the NaN and infinite operands whose
// special cases it leaves out.  ArrayFlags.OutsideLanesAmongZeroLowWords has them all.)
TEST_F(Avx512Model, OutsideLanesAmongZeroLowWords)
{
    constexpr std::size_t n = 256;
    std::mt19937_64 rng(24);
    std::uniform_int_distribution<int> eighths(-5663, 5663), exponent(-60, -4), coin(0, 3);
    std::vector<double> clean_x(n), clean_t(n);
    for (std::size_t i = 0; i < n; ++i) {
        clean_x[i] = eighths(rng) / 8.0;  // |x| < 708
        const int c = coin(rng);
        clean_t[i] = c == 0 ? 0.0 : std::ldexp(c == 1 ? -1.0 : 1.0, exponent(rng));
    }
    const std::pair<double, double> outside[] = {{708.0, 0.0},   {-708.0, 0.0}, {709.5, 0.0},
                                                 {-720.0, 0.0},  {-745.5, 0.0}, {800.0, 0.0},
                                                 {1.0, 0.125},   {709.0, 1.0},  {-708.0, -0x1p-4}};
    for (const int mode : rounding_modes) {
        set_rounding(mode);
        for (const std::size_t at : {0, 1, 3, 7, 12, 31, 40, 63, 64, 97, 130, 191, 255}) {
            for (const auto& [xa, ta] : outside) {
                std::vector<double> x = clean_x, t = clean_t;
                x[at] = xa;
                t[at] = ta;
                EXPECT_TRUE(like_scalar(x, t, false)) << "element " << at << " = (" << xa << ", " << ta << ")";
                if (ta == 0.0)
                    EXPECT_TRUE(like_scalar(x, t, true)) << "NULL tail, element " << at << " = " << xa;
            }
        }
    }
    set_rounding(FE_TONEAREST);
}

}  // namespace
