// The software fused multiply-add against the hardware instruction (x86 FMA, Arm VFPv4):
// the same bits and the same exception flags on hard cases, in every rounding mode.
//
// Cases, by the kind of fault they catch: exact ties and values a sticky bit away from a
// tie (a wrong rounding rule or a lost sticky bit), cancellation of the product's high
// bits by c (misaligned subtraction), c far below the product (sticky bits only),
// results that are subnormal, at the edge of the normal range or past the largest
// finite value (underflow and overflow flags, tininess), c ahead of the product near the
// bottom of the normal range (a sticky bit that carries), the shapes of the kernel's own
// fused steps, random bit patterns, and the special operands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "exp_constants.h"
#include "soft_fma.h"
#include "support/fenv_access.h"
#include "support/fma_call.h"
#include "support/fp_bits.h"
#include "support/rounding_modes.h"

#if !defined(__wasm__) /* WebAssembly has no floating-point environment to access */
#pragma STDC FENV_ACCESS ON
#endif

#if defined(__x86_64__) || defined(__i386__) || defined(__arm__) || defined(__wasm__)
#define EXPD_TEST_HAVE_FMA_INSTRUCTION 1
#endif
#if defined(__arm__)
#include <sys/auxv.h>
#endif

namespace {

using namespace expd_test;

using Case = FmaOperands;

#if defined(__x86_64__) || defined(__i386__)

// One fixed instruction form, so that the NaN chosen among several NaN operands does not
// depend on the form a compiler picks: a = a*b + c, NaN priority a, b, c.
[[gnu::target("fma"), gnu::noinline]] double fma_instruction(double a, double b, double c)
{
    __asm__("vfmadd132sd %1, %2, %0" : "+x"(a) : "x"(b), "x"(c));  // a = a*b + c
    return a;
}

// a*b - c by the fused multiply-subtract, in the same fixed form: a = a*b - c.
[[gnu::target("fma"), gnu::noinline]] double fms_instruction(double a, double b, double c)
{
    __asm__("vfmsub132sd %1, %2, %0" : "+x"(a) : "x"(b), "x"(c));
    return a;
}

bool cpu_has_fma()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("fma");
}

#elif defined(__arm__)

// VFPv4's fused multiply-accumulate: c = c + a*b.
[[gnu::target("fpu=neon-vfpv4"), gnu::noinline]] double fma_instruction(double a, double b, double c)
{
    __asm__("vfma.f64 %P0, %P1, %P2" : "+w"(c) : "w"(a), "w"(b));
    return c;
}

// VFPv4's fused multiply-subtract in the form that negates the accumulator: c = a*b - c.
[[gnu::target("fpu=neon-vfpv4"), gnu::noinline]] double fms_instruction(double a, double b, double c)
{
    __asm__("vfnms.f64 %P0, %P1, %P2" : "+w"(c) : "w"(a), "w"(b));
    return c;
}

bool cpu_has_fma() { return (getauxval(AT_HWCAP) & (1ul << 16)) != 0; }  // HWCAP_VFPv4

#elif defined(__wasm__)

// WebAssembly has no fused multiply-add instruction: the reference is the C library's
// fma, which rounds once.  The target's arithmetic gives a NaN result any payload, so
// there a NaN matches any NaN (same_result).
[[gnu::noinline]] double fma_instruction(double a, double b, double c) { return std::fma(a, b, c); }
bool cpu_has_fma() { return true; }

#endif

// The same result: the same bits, or on WebAssembly two NaNs.
bool same_result(double got, double want)
{
#if defined(__wasm__)
    if (is_nan(got) && is_nan(want))
        return true;
#endif
    return same_bits(got, want);
}

// Where wasi-libc's fma gives a zero for a nonzero product plus a zero c (the product
// below half the smallest subnormal), the exact value is the product, and the zero takes
// its sign: -tiny rounds to -0.  That reference returns +0 for some of them; those cases
// are held to the sign rule instead, and counted.
bool reference_zero_sign_wrong(const Case& c, double want)
{
#if defined(__wasm__)
    return want == 0.0 && c.c == 0.0 && c.a != 0.0 && c.b != 0.0 && std::isfinite(c.a) && std::isfinite(c.b) &&
           std::signbit(want) != (std::signbit(c.a) != std::signbit(c.b));
#else
    (void)c;
    (void)want;
    return false;
#endif
}

#if defined(EXPD_TEST_HAVE_FMA_INSTRUCTION)

using Random = std::mt19937_64;

// A double with the given exponent (of its leading bit) and a random significand that
// keeps only its top `bits` bits, random sign.
double with_exponent(Random& rng, int exponent, int bits = 53)
{
    std::uint64_t m = (rng() >> 11) | (std::uint64_t{1} << 52);
    m &= ~((std::uint64_t{1} << (53 - bits)) - 1);
    const double v = std::ldexp(static_cast<double>(m), exponent - 52);
    return (rng() & 1) ? -v : v;
}

int random_int(Random& rng, int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

// The exact product split as hi + lo (both doubles), using the instruction.
void split_product(double a, double b, double& hi, double& lo)
{
    hi = a * b;
    lo = fma_instruction(a, b, -hi);
}

std::vector<Case> hard_cases()
{
    std::vector<Case> cases;
    Random rng(20261222);
    constexpr int per_kind = 40000;

    // Exact ties and near-ties: short significands give a product of exactly 54 bits
    // (a tie when c = 0), and c moves it a few last places or a sticky bit away.
    for (int i = 0; i < per_kind; ++i) {
        const int e = random_int(rng, -60, 60);
        const double a = with_exponent(rng, e, 27), b = with_exponent(rng, random_int(rng, -60, 60), 27);
        double hi, lo;
        split_product(a, b, hi, lo);
        const int place = std::ilogb(hi) - 52;
        switch (i % 4) {
        case 0: cases.push_back({a, b, 0.0}); break;
        case 1: cases.push_back({a, b, std::ldexp(static_cast<double>(random_int(rng, -8, 8)), place)}); break;
        case 2: cases.push_back({a, b, std::ldexp((rng() & 1) ? 1.0 : -1.0, place - random_int(rng, 2, 80))}); break;
        default: cases.push_back({a, b, std::ldexp(static_cast<double>(random_int(rng, -3, 3)), place - 1)}); break;
        }
    }
    // Cancellation: c removes the product's rounded value (or nearly), leaving its low
    // part, rounded in the last places, with c of full length.
    for (int i = 0; i < per_kind; ++i) {
        const double a = with_exponent(rng, random_int(rng, -200, 200)), b = with_exponent(rng, random_int(rng, -200, 200));
        double hi, lo;
        split_product(a, b, hi, lo);
        double c = -hi;
        if (i % 3 == 1)
            c = std::nextafter(c, (rng() & 1) ? 1e300 : -1e300);
        else if (i % 3 == 2)
            c = -hi * (1.0 + std::ldexp(static_cast<double>(random_int(rng, -1000, 1000)), -52));
        cases.push_back({a, b, c});
    }
    // Sticky bits: c tens to hundreds of places below the product, or the product far
    // below c.
    for (int i = 0; i < per_kind; ++i) {
        const int ea = random_int(rng, -100, 100), eb = random_int(rng, -100, 100);
        const double a = with_exponent(rng, ea), b = with_exponent(rng, eb);
        const int gap = random_int(rng, 50, 300);
        const double c = (i & 1) ? with_exponent(rng, ea + eb - gap) : with_exponent(rng, ea + eb + gap);
        cases.push_back({a, b, c});
    }
    // Any alignment: exponents of c across the product's whole neighbourhood.
    for (int i = 0; i < per_kind; ++i) {
        const int ea = random_int(rng, -500, 500), eb = random_int(rng, -500, 500);
        cases.push_back({with_exponent(rng, ea, random_int(rng, 1, 53)), with_exponent(rng, eb, random_int(rng, 1, 53)),
                         with_exponent(rng, ea + eb + random_int(rng, -110, 4), random_int(rng, 1, 53))});
    }
    // Subnormal and near-normal results: the product between 2^-1080 and 2^-1018, c
    // subnormal, zero or a small normal, of either sign.
    for (int i = 0; i < per_kind; ++i) {
        const int e = random_int(rng, -1080, -1018);
        const int ea = random_int(rng, -600, -400);
        const double a = with_exponent(rng, ea, random_int(rng, 1, 53)), b = with_exponent(rng, e - ea, random_int(rng, 1, 53));
        double c = 0.0;
        switch (i % 4) {
        case 0: c = from_bits(rng() & 0x800FFFFFFFFFFFFF); break;                 // subnormal
        case 1: c = with_exponent(rng, random_int(rng, -1022, -1015)); break;     // small normal
        case 2: c = (rng() & 1) ? -0x1p-1022 : 0x1p-1022; break;                  // the normal edge
        default: c = (rng() & 1) ? -0.0 : 0.0; break;
        }
        cases.push_back({a, b, c});
    }
    // Exact products just below 2^-1022 that round to 2^-1022 at 53 bits: tiny before
    // rounding, not after (a = 1 + j*2^-52, b = 2^-1022*(1 - j*2^-52)).
    for (int i = 0; i < per_kind / 4; ++i) {
        const std::uint64_t j = 1 + rng() % (std::uint64_t{1} << 26);
        const double a = from_bits(0x3FF0000000000000 + j), b = from_bits((std::uint64_t{1} << 52) - j);
        const double c = (i & 2) ? from_bits(rng() % 4096) : 0.0;
        cases.push_back({(i & 1) ? -a : a, b, (i & 4) ? -c : c});
    }
    // The general path with c ahead of the product and near the bottom of the normal
    // range (c's exponent field at most 61, below what the fast path's scaling takes):
    // the product, aligned to c, keeps an odd last bit and loses nonzero bits below it,
    // which the sticky bit must record without carrying into the bits it keeps.  A long
    // run of ones in the product, from a significand of ones times one of 1 + a few last
    // bits, carries any such error up to the rounding place.
    for (int i = 0; i < per_kind; ++i) {
        const int ec = random_int(rng, -1022, -962), gap = random_int(rng, 2, 60), ea = random_int(rng, -60, 60);
        const std::uint64_t ones = 0x001FFFFFFFFFFFFF & ~((std::uint64_t{1} << random_int(rng, 1, 8)) - 1);
        const std::uint64_t one_and_a_bit = (std::uint64_t{1} << 52) | (rng() & 0xFF);
        const double a = std::ldexp(static_cast<double>(ones), ea - 52);
        const double b = std::ldexp(static_cast<double>(one_and_a_bit), ec - gap - ea - 52);
        cases.push_back({(rng() & 1) ? -a : a, b, with_exponent(rng, ec)});
    }
    // Such cases found by a search against the instruction.
    for (const std::uint64_t c_bits : {0x03dfffffffffffffu, 0x83dfffffffffffffu, 0x03d0000000000001u})
        for (const std::uint64_t a_bits : {0x835ffffffffffffeu, 0x02affffffffffffeu, 0x41affffffffffffeu})
            for (const std::uint64_t b_bits : {0x3e50000000000001u, 0xbf90000000000001u, 0x0090000000000001u})
                cases.push_back({from_bits(a_bits), from_bits(b_bits), from_bits(c_bits)});

    // Overflowing and near-overflowing results.
    for (int i = 0; i < per_kind; ++i) {
        const int e = random_int(rng, 1020, 1025);
        const int ea = random_int(rng, 400, 600);
        const double a = with_exponent(rng, ea), b = with_exponent(rng, e - ea);
        double c = with_exponent(rng, random_int(rng, 960, 1023));
        if (i % 3 == 0)
            c = (rng() & 1) ? 0x1.fffffffffffffp+1023 : -0x1.fffffffffffffp+1023;
        cases.push_back({a, b, c});
    }
    // The kernel's steps: t = x*log2e + half, r_low = k*ln2_tail - tail, the Horner steps
    // poly = p*s + coef with s = r*r.
    for (int i = 0; i < per_kind; ++i) {
        const double x = std::uniform_real_distribution<double>(-751.0, 716.0)(rng);
        cases.push_back({x, expd_detail::log2e, std::copysign(0.5, x)});
        const double k = random_int(rng, -1084, 1033);
        const double tail = (i & 1) ? std::ldexp(std::uniform_real_distribution<double>(-1.0, 1.0)(rng), -random_int(rng, 5, 60))
                                    : 0.0;
        cases.push_back({k, expd_detail::ln2_tail, -tail});
        const double r = std::uniform_real_distribution<double>(-0.36, 0.36)(rng);
        const double s = r * r;
        const double coefs[] = {expd_detail::exp_coef5, expd_detail::exp_coef4, expd_detail::exp_coef3,
                                expd_detail::exp_coef2, expd_detail::exp_coef1};
        double p = coefs[0];
        for (int j = 1; j < 5; ++j) {
            cases.push_back({p, s, coefs[j]});
            p = fma_instruction(p, s, coefs[j]);
        }
    }
    // The fast path's seams.  Its shape follows the gap between c's last bit and the
    // product's (one shape from -8 to 54 and out of line below, c ahead from 55, and
    // soft_fma's plain sum from 58 to 104), and each shape shifts by an amount that
    // changes form at 0 and at +-64 places; at each seam, and at results near 2^-962
    // (below it the general path takes over) and near the largest finite value, operands
    // of every length give exact results, ties and sticky bits from either side.
    const auto leading = [](int gap, int ea, int eb) { return gap + ea + eb - 52; };  // c's leading exponent
    for (const int gap : {-300, -85, -84, -83, -21, -20, -19, -10, -9, -8, -7, 0, 1, 48, 49, 50, 51, 52, 53, 54, 55,
                          56, 57, 58, 59, 66, 104, 105, 116, 117, 118, 119, 300}) {
        for (int i = 0; i < per_kind / 16; ++i) {
            const int ea = random_int(rng, -300, 300), eb = random_int(rng, -300, 300);
            cases.push_back({with_exponent(rng, ea, random_int(rng, 1, 53)), with_exponent(rng, eb, random_int(rng, 1, 53)),
                             with_exponent(rng, leading(gap, ea, eb), random_int(rng, 1, 53))});
        }
    }
    // Cancellation at the seams: c all but removes the product with its last bit at
    // gap 51 to 56 (at 51 only a product just above a power of two can cancel, and at 54
    // only one just below a power of two), leaving the low part, rounded.
    for (int i = 0; i < per_kind / 4; ++i) {
        const int ea = random_int(rng, -300, 300), eb = random_int(rng, -300, 300);
        const double sign = (rng() & 1) ? 1.0 : -1.0;
        if (i % 4 == 0) {  // gap 51
            const double a = std::ldexp(1.0 + std::ldexp(static_cast<double>(random_int(rng, 1, 1 << 20)), -52), ea);
            const double b = std::ldexp(1.0 + std::ldexp(static_cast<double>(random_int(rng, 0, 1 << 20)), -52), eb);
            const double m = static_cast<double>(random_int(rng, 1, 1 << 20));
            cases.push_back({sign * a, b, -sign * std::ldexp(std::ldexp(1.0, 53) - m, ea + eb - 53)});
        } else if (i % 4 == 1) {  // gap 54: a product just below a power of two, c just above it
            const double a = std::ldexp(2.0 - std::ldexp(static_cast<double>(random_int(rng, 1, 1 << 20)), -52), ea);
            const double b = std::ldexp(2.0 - std::ldexp(static_cast<double>(random_int(rng, 0, 1 << 20)), -52), eb);
            const double m = static_cast<double>(random_int(rng, 0, 1 << 20));
            cases.push_back({sign * a, b, -sign * std::ldexp(1.0 + std::ldexp(m, -52), ea + eb + 2)});
        } else {  // gap 52 to 56: c is the product rounded to a multiple of 2^(product's last bit + gap)
            const double a = with_exponent(rng, ea), b = with_exponent(rng, eb);
            double hi, lo;
            split_product(a, b, hi, lo);
            const int last = ea + eb - 104 + random_int(rng, 52, 56);
            cases.push_back({a, b, -std::ldexp(std::nearbyint(std::ldexp(hi, -last)), last)});
        }
    }
    // Cancellation of a few leading bits only (c removes the product's first 3 to 10
    // bits): the integer paths keep such sums in one word when 55 bits or more are left
    // and normalise them otherwise, so the results fall on either side of that seam.
    for (int i = 0; i < per_kind / 2; ++i) {
        const double a = with_exponent(rng, random_int(rng, -300, 300)), b = with_exponent(rng, random_int(rng, -300, 300));
        const double hi = a * b;
        const double kept = std::ldexp(hi * std::uniform_real_distribution<double>(1.0, 2.0)(rng), -random_int(rng, 3, 10));
        cases.push_back({a, b, kept - hi});
    }
    for (int i = 0; i < per_kind; ++i) {
        const int gap = i % 3 == 0 ? random_int(rng, -100, 49) : i % 3 == 1 ? random_int(rng, 50, 54) : random_int(rng, 55, 120);
        const int target = (i & 4) ? random_int(rng, -978, -950) : random_int(rng, 1015, 1023);  // the result's exponent
        const int ea = random_int(rng, -500, 500);
        const int eb = gap >= 55 ? target - gap + 52 - ea : target - ea;  // c ahead: c's exponent is the target
        const int ec = leading(gap, ea, eb);
        if (eb < -1022 || eb > 1023 || ec < -1022 || ec > 1023)
            continue;
        cases.push_back({with_exponent(rng, ea, random_int(rng, 1, 53)), with_exponent(rng, eb, random_int(rng, 1, 53)),
                         with_exponent(rng, ec, random_int(rng, 1, 53))});
    }

    // c ahead: the product, aligned below c, keeps its bits down to 9 places below c's
    // last bit and folds the rest into a sticky bit, known from where the product's
    // lowest set bit lies (the sum of its factors' trailing zeros, T places above its
    // last place).  Products whose lowest set bit falls from one place above that cut to
    // two below (gaps T + 8 to T + 11): factors with random bits above their trailing
    // zeros, and factors of two set bits each, 2^52 + 2^z, whose product's other bits
    // lie on c's grid where the gap allows, so that the lowest bit alone makes the
    // result inexact.
    const auto with_trailing_zeros = [&](int exponent, int zeros, bool sparse) {
        const std::uint64_t top = std::uint64_t{1} << 52, lowest = std::uint64_t{1} << zeros;
        const std::uint64_t m = sparse ? top | lowest : (((rng() >> 11) | top) & ~(lowest - 1)) | lowest;
        const double v = std::ldexp(static_cast<double>(m), exponent - 52);
        return (rng() & 1) ? -v : v;
    };
    for (int zeros = 0; zeros <= 104; ++zeros) {
        for (int gap = std::max(55, zeros + 8); gap <= zeros + 11; ++gap) {
            for (int i = 0; i < 24; ++i) {
                const bool sparse = i % 2 == 1;
                const int za = sparse ? zeros / 2 : random_int(rng, std::max(0, zeros - 52), std::min(52, zeros));
                const int ea = random_int(rng, -300, 300), eb = random_int(rng, -300, 300);
                cases.push_back({with_trailing_zeros(ea, za, sparse), with_trailing_zeros(eb, zeros - za, sparse),
                                 with_exponent(rng, leading(gap, ea, eb), random_int(rng, 1, 53))});
            }
        }
    }

    // Random bit patterns (every class: NaN, infinities, zeros, subnormals).
    for (int i = 0; i < per_kind; ++i)
        cases.push_back({from_bits(rng()), from_bits(rng()), from_bits(rng())});

    // Special operands, every combination.
    const double inf = std::numeric_limits<double>::infinity();
    const double specials[] = {0.0,  -0.0, 1.0, -1.0, 0x1p-1074, -0x1p-1074, 0x1.fffffffffffffp+1023, inf, -inf,
                               from_bits(0x7FF8000000000AAA), from_bits(0xFFF8000000000BBB),
                               from_bits(0x7FF0000000000CCC), from_bits(0xFFF0000000000DDD), 0x1p-1022, 3.0};
    for (double a : specials)
        for (double b : specials)
            for (double c : specials)
                cases.push_back({a, b, c});
    return cases;
}

#endif  // EXPD_TEST_HAVE_FMA_INSTRUCTION

TEST(SoftFma, MatchesTheInstructionInEveryRoundingMode)
{
#if !defined(EXPD_TEST_HAVE_FMA_INSTRUCTION)
    GTEST_SKIP() << "no FMA instruction on this architecture to compare with";
#else
    if (!cpu_has_fma())
        GTEST_SKIP() << "this CPU has no FMA instruction to compare with";
    const std::vector<Case> cases = hard_cases();
    struct ModeName {
        int mode;
        const char* name;
    };
    long evaluations = 0;
    int modes = 0;
    long reference_zero_signs = 0;
    for (const ModeName m : {ModeName{FE_TONEAREST, "to nearest"}, ModeName{fe_upward, "upward"},
                             ModeName{fe_downward, "downward"}, ModeName{fe_toward_zero, "toward zero"}}) {
        if (m.mode != FE_TONEAREST && !target_has_directed_modes)
            continue;  // KnownAnswers.TargetHasDirectedModesAndFlags says so
        ++modes;
        long value_misses = 0, flag_misses = 0;
        std::string first_value, first_flags;
        set_rounding(m.mode);
        for (const Case& c : cases) {
            FmaOutcome want = call_with_flags(fma_instruction, c);
            if (reference_zero_sign_wrong(c, want.value)) {
                want.value = -want.value;
                ++reference_zero_signs;
            }
            // The whole function, and its integer paths alone (which the plain-sum path
            // keeps from most c-ahead operands).
            for (const auto f : {expd_detail::soft_fma, expd_detail::soft_fma_by_integers}) {
                const FmaOutcome got = call_with_flags(f, c);
                const std::string where = std::string(f == expd_detail::soft_fma ? "soft_fma" : "soft_fma_by_integers") +
                                          "(" + hex(c.a) + ", " + hex(c.b) + ", " + hex(c.c) + ")";
                if (!same_result(got.value, want.value) && value_misses++ == 0)
                    first_value = where + " = " + hex(got.value) + ", instruction " + hex(want.value);
                if (got.flags != want.flags && flag_misses++ == 0)
                    first_flags = where + " raised" + fenv_flag_names(got.flags) + ", instruction" + fenv_flag_names(want.flags);
            }
        }
        set_rounding(FE_TONEAREST);
        evaluations += 2 * static_cast<long>(cases.size());
        EXPECT_EQ(value_misses, 0) << m.name << ": " << value_misses << " of 2 x " << cases.size()
                                   << " results differ; first " << first_value;
        EXPECT_EQ(flag_misses, 0) << m.name << ": " << flag_misses << " of 2 x " << cases.size()
                                  << " flag sets differ; first " << first_flags;
    }
    EXPECT_GE(evaluations, modes * 250000L);
    if (reference_zero_signs)
        std::printf("[          ] %ld zero results of the reference with the sign of the exact product instead\n",
                    reference_zero_signs);
    std::printf("[          ] %zu cases x %d rounding modes x 2 entry points = %ld comparisons of bits and flags\n",
                cases.size(), modes, evaluations);
#endif
}

// soft_fms, a*b - c with the target's rule for a NaN c, against the fused
// multiply-subtract: the special operands in every combination, random bit patterns (NaN
// operands among them) and every eighth hard case, in every rounding mode.
TEST(SoftFma, MultiplySubtractMatchesTheInstruction)
{
#if !defined(EXPD_TEST_HAVE_FMA_INSTRUCTION) || defined(__wasm__)
    GTEST_SKIP() << "no fused multiply-subtract instruction on this architecture to compare with";
#else
    if (!cpu_has_fma())
        GTEST_SKIP() << "this CPU has no FMA instruction to compare with";
    const std::vector<Case> all = hard_cases();
    std::vector<Case> cases;
    for (std::size_t i = 0; i < all.size(); i += 8)
        cases.push_back(all[i]);
    for (std::size_t i = all.size() - 3375; i < all.size(); ++i)  // the specials' combinations, last in the list
        cases.push_back(all[i]);
    long nan_c = 0;
    for (int mode : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        long value_misses = 0, flag_misses = 0;
        std::string first_value, first_flags;
        set_rounding(mode);
        for (const Case& c : cases) {
            const FmaOutcome want = call_with_flags(fms_instruction, c), got = call_with_flags(expd_detail::soft_fms, c);
            const std::string where = "soft_fms(" + hex(c.a) + ", " + hex(c.b) + ", " + hex(c.c) + ")";
            if (!same_bits(got.value, want.value) && value_misses++ == 0)
                first_value = where + " = " + hex(got.value) + ", instruction " + hex(want.value);
            if (got.flags != want.flags && flag_misses++ == 0)
                first_flags = where + " raised" + fenv_flag_names(got.flags) + ", instruction" + fenv_flag_names(want.flags);
            nan_c += is_nan(c.c);
        }
        set_rounding(FE_TONEAREST);
        EXPECT_EQ(value_misses, 0) << "mode " << mode << ": " << value_misses << " of " << cases.size() << " differ; first "
                                   << first_value;
        EXPECT_EQ(flag_misses, 0) << "mode " << mode << ": " << flag_misses << " of " << cases.size()
                                  << " flag sets differ; first " << first_flags;
    }
    EXPECT_GT(nan_c, 4 * 900);  // a NaN c, of either sign, beside every kind of a and b
#endif
}

// A flag raised before the call stays raised, and the rounding mode is left alone.
TEST(SoftFma, LeavesTheEnvironmentAlone)
{
    const Case cases[] = {{1.0, 1.0, 0x1p-60}, {0x1p-600, 0x1p-600, 0.0}, {0x1p600, 0x1p600, 0.0}, {1.0, 2.0, 3.0}};
    if (!target_has_flags || !target_has_directed_modes)
        GTEST_SKIP() << "no exception flags and no directed rounding modes on this target: nothing to leave alone";
    for (int mode : {FE_TONEAREST, fe_upward, fe_downward, fe_toward_zero}) {
        set_rounding(mode);
        for (const Case& c : cases) {
            volatile double a = c.a, b = c.b, cc = c.c;
            raise_flags(all_fp_flags);
            (void)expd_detail::soft_fma(a, b, cc);
            EXPECT_EQ(test_flags(all_fp_flags), all_fp_flags) << "cleared" << fenv_flag_names(all_fp_flags & ~test_flags(all_fp_flags));
            EXPECT_EQ(get_rounding(), mode);
        }
        set_rounding(FE_TONEAREST);
        clear_flags(all_fp_flags);
    }
}

}  // namespace
