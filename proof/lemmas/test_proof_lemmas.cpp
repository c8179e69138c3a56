// Exhaustive checks, in small binary formats, of the hand lemmas the error-bound proof uses.
//
// The proof (the model proof/model/emit_model.cpp generates, proof/*.sollya, docs/proof.md) leans on a few facts about the
// reduction and the last additions that Gappa does not derive by itself.  Each is stated
// for a p-bit binary format with rounding to nearest, ties to even; here p is small, every
// input of the format in the range the lemma covers is enumerated, and the arithmetic is
// exact (dyadic rationals), so a lemma that failed for some format shape would show here.
// Each lemma also has a case where its hypothesis is dropped, to show that the check can fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

using i128 = __int128;

// m * 2^e, exact.
struct Dyadic {
    i128 m = 0;
    int e = 0;
};

i128 pow2i(int n) { return i128{1} << n; }

Dyadic normalized(Dyadic a)
{
    if (a.m == 0)
        return {0, 0};
    while (a.m % 2 == 0) {
        a.m /= 2;
        ++a.e;
    }
    return a;
}

Dyadic make(i128 m, int e) { return normalized({m, e}); }
Dyadic pow2(int e) { return {1, e}; }

Dyadic add(Dyadic a, Dyadic b)
{
    if (a.m == 0)
        return b;
    if (b.m == 0)
        return a;
    const int e = std::min(a.e, b.e);
    return make(a.m * pow2i(a.e - e) + b.m * pow2i(b.e - e), e);
}
Dyadic neg(Dyadic a) { return {-a.m, a.e}; }
Dyadic sub(Dyadic a, Dyadic b) { return add(a, neg(b)); }
Dyadic mul(Dyadic a, Dyadic b) { return make(a.m * b.m, a.e + b.e); }
Dyadic abs(Dyadic a) { return {a.m < 0 ? -a.m : a.m, a.e}; }
int sign(Dyadic a) { return (a.m > 0) - (a.m < 0); }
bool less_equal(Dyadic a, Dyadic b) { return sign(sub(a, b)) <= 0; }

int bit_length(i128 v)
{
    if (v < 0)
        v = -v;
    int n = 0;
    while (v != 0) {
        v >>= 1;
        ++n;
    }
    return n;
}

// floor(log2 |a|), a != 0.
int binade(Dyadic a) { return a.e + bit_length(a.m) - 1; }
// Spacing of the p-bit format in a's binade.
Dyadic ulp(Dyadic a, int p) { return pow2(binade(a) - p + 1); }

bool representable(Dyadic a, int p) { return bit_length(normalized(a).m) <= p; }

// Round to nearest p-bit value, ties to even (no exponent limits).
Dyadic round_nearest(Dyadic a, int p)
{
    a = normalized(a);
    const int excess = bit_length(a.m) - p;
    if (excess <= 0)
        return a;
    const bool negative = a.m < 0;
    const i128 magnitude = negative ? -a.m : a.m;
    i128 kept = magnitude >> excess;
    const i128 rest = magnitude - (kept << excess);
    const i128 half = pow2i(excess - 1);
    if (rest > half || (rest == half && kept % 2 == 1))
        ++kept;
    return make(negative ? -kept : kept, a.e + excess);
}

// Toward zero, to an integer.
i128 truncated(Dyadic a)
{
    if (a.e >= 0)
        return a.m * pow2i(a.e);
    return a.m / pow2i(-a.e);  // C++ division truncates toward zero
}

std::string show(Dyadic a)
{
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%s0x%llxp%d", a.m < 0 ? "-" : "",
                  static_cast<unsigned long long>(a.m < 0 ? -a.m : a.m), a.e);
    return buffer;
}

// ln 2 and 1/ln 2 to 64 bits (truncated), enough for formats of a few bits.
const Dyadic ln2_64 = make(static_cast<i128>(0xB17217F7D1CF79ABull), -64);
const Dyadic inv_ln2_64 = make(static_cast<i128>(0xB8AA3B295C17F0BBull), -63);

// Every p-bit value of magnitude in [2^lo_binade, limit], both signs, and zero.
template <class Visit>
void for_each_value(int p, int lo_binade, Dyadic limit, Visit visit)
{
    visit(Dyadic{});
    for (int b = lo_binade; b <= binade(limit); ++b)
        for (i128 m = pow2i(p - 1); m < pow2i(p); ++m) {
            const Dyadic v = make(m, b - p + 1);
            if (!less_equal(v, limit))
                break;
            visit(v);
            visit(neg(v));
        }
}

// The reduction in a p-bit format: the head of ln 2 keeps head_bits bits, |k| < 2^k_bits.
struct ReductionFormat {
    int p;
    int k_bits;
    int head_bits;
};

struct Reduction {
    Dyadic log2e, head;
    Dyadic x_limit;
};

Reduction reduction_constants(ReductionFormat f)
{
    Reduction c;
    c.log2e = round_nearest(inv_ln2_64, f.p);
    // ln 2 lies in [1/2, 1): head_bits significant bits are a multiple of 2^-head_bits.
    c.head = make(truncated(mul(ln2_64, pow2(f.head_bits))), -f.head_bits);
    // |x| up to (2^k_bits - 1) ln 2, as the range limits keep |k| below 2^k_bits.
    c.x_limit = mul(make(pow2i(f.k_bits) - 1, 0), c.head);
    return c;
}

struct ReductionStep {
    Dyadic t;
    i128 k;
};

// half = +-1/2 by the sign of x; t = fused(x, log2e, half); k = t truncated.
ReductionStep reduce(Dyadic x, const Reduction& c, int p)
{
    const Dyadic half = make(x.m < 0 ? -1 : 1, -1);
    const Dyadic t = round_nearest(add(mul(x, c.log2e), half), p);
    return {t, truncated(t)};
}

class ReductionLemmas : public testing::TestWithParam<ReductionFormat> {};

// Lemma "rounding to nearest": |x*log2e - k| <= 1/2 + ulp(t)/2, and |k| < 2^k_bits.
// Lemma "exact reduction": k*ln2_head and x - k*ln2_head are exact.
// Lemma for the last two roundings: for k != 0, r_head is a multiple of 2^g with
// g = min(binade(x_min) - (p - 1), last bit of ln2_head), x_min = (1/2 - ulp(t)/2)/log2e
// the smallest |x| with k != 0.
TEST_P(ReductionLemmas, HoldForEveryInput)
{
    const ReductionFormat f = GetParam();
    const Reduction c = reduction_constants(f);
    // ulp(t)/2 for the largest |t|, as reduction.sollya takes it.
    const Dyadic t_max = add(mul(c.x_limit, c.log2e), make(3, -1));
    const Dyadic half_ulp_t = pow2(binade(t_max) - f.p);
    // binade of x_min, from (1/2 - half_ulp_t) against 2^j * log2e, without a division.
    const Dyadic x_min_scaled = sub(pow2(-1), half_ulp_t);
    int x_min_binade = 0;
    while (!less_equal(mul(pow2(x_min_binade), c.log2e), x_min_scaled))
        --x_min_binade;
    const int head_last_bit = normalized(c.head).e;
    const int r_head_grid = std::min(x_min_binade - (f.p - 1), head_last_bit);

    long inputs = 0, failures = 0;
    std::string first_failure;
    auto fail = [&](const char* what, Dyadic x) {
        if (failures++ == 0)
            first_failure = std::string(what) + " at x = " + show(x);
    };
    for_each_value(f.p, -3 * f.p, c.x_limit, [&](Dyadic x) {
        ++inputs;
        const ReductionStep s = reduce(x, c, f.p);
        const Dyadic k = make(s.k, 0);
        if (s.k >= pow2i(f.k_bits) || -s.k >= pow2i(f.k_bits))
            fail("|k| too large", x);
        const Dyadic product = mul(k, c.head);
        if (!representable(product, f.p))
            fail("k*ln2_head inexact", x);
        const Dyadic r_head = sub(x, round_nearest(product, f.p));
        if (!representable(r_head, f.p))
            fail("x - k*ln2_head inexact", x);
        const Dyadic theta = abs(sub(mul(x, c.log2e), k));
        if (!less_equal(theta, add(pow2(-1), pow2(binade(s.t) - f.p))))
            fail("|x*log2e - k| above 1/2 + ulp(t)/2", x);
        if (s.k != 0 && r_head.m != 0 && normalized(r_head).e < r_head_grid)
            fail("r_head off the grid 2^r_head_grid", x);
    });
    EXPECT_GT(inputs, 1000);
    EXPECT_EQ(failures, 0) << failures << " of " << inputs << " inputs; first: " << first_failure;
}

// The kernel's shape is p = 53, |k| < 2^11, a 32-bit head: 10 bits to spare.  The small
// formats keep |k| < 2^k_bits and a head with p - k_bits bits or fewer, with none to spare
// or a few.  (ln 2 = 0.10110001011...b: heads of 4, 8 and 11 bits end in a one bit.)
INSTANTIATE_TEST_SUITE_P(SmallFormats, ReductionLemmas,
                         testing::Values(ReductionFormat{8, 4, 4}, ReductionFormat{10, 3, 4},
                                         ReductionFormat{12, 4, 8}, ReductionFormat{13, 4, 8},
                                         ReductionFormat{14, 5, 8}, ReductionFormat{15, 4, 11}),
                         [](const auto& info) {
                             return "p" + std::to_string(info.param.p) + "_k" + std::to_string(info.param.k_bits) +
                                    "_head" + std::to_string(info.param.head_bits);
                         });

// With one head bit too many, some k*ln2_head is no longer exact: the check sees it.
TEST(ReductionLemmas, AHeadWithOneBitTooManyIsCaught)
{
    const ReductionFormat f{11, 4, 8};
    const Reduction c = reduction_constants(f);
    long inexact = 0;
    for (i128 k = -(pow2i(f.k_bits) - 1); k < pow2i(f.k_bits); ++k)
        inexact += !representable(mul(make(k, 0), c.head), f.p);
    EXPECT_GT(inexact, 0);
}

// v and a on a grid 2^4 times finer than the p-bit format, near 1, 2 and 1/2.
template <class Visit>
void for_each_pair_near_binades(int p, Visit visit)
{
    const int fine = p + 4;
    for (int b = -2; b <= 1; ++b)
        for (i128 m = pow2i(fine - 1); m < pow2i(fine); ++m) {
            const Dyadic v = make(m, b - fine + 1);
            // a within 4 ulps of v.
            const Dyadic step = pow2(b - fine + 1);
            for (int i = -64; i <= 64; ++i)
                visit(v, add(v, mul(make(i, 0), step)));
        }
}

// Lemma "last addition": |RN(a) - v| <= ulp(v)/2 + |a - v| when a lies in v's binade or
// below, or |a - v| <= ulp(v).
bool last_addition_holds(Dyadic v, Dyadic a, int p)
{
    return less_equal(abs(sub(round_nearest(a, p), v)), add(mul(ulp(v, p), pow2(-1)), abs(sub(a, v))));
}

TEST(LastAddition, HoldsNearEveryPowerOfTwo)
{
    for (int p : {6, 8, 10}) {
        long pairs = 0, failures = 0;
        std::string first_failure;
        for_each_pair_near_binades(p, [&](Dyadic v, Dyadic a) {
            const bool covered = binade(a) <= binade(v) || less_equal(abs(sub(a, v)), ulp(v, p));
            if (!covered)
                return;
            ++pairs;
            if (!last_addition_holds(v, a, p) && failures++ == 0)
                first_failure = "v = " + show(v) + ", a = " + show(a);
        });
        EXPECT_GT(pairs, 100000) << "p = " << p;
        EXPECT_EQ(failures, 0) << "p = " << p << ": " << failures << " of " << pairs << "; first: " << first_failure;
    }
}

TEST(LastAddition, FailsWithoutItsHypothesis)
{
    long failures = 0;
    for_each_pair_near_binades(8, [&](Dyadic v, Dyadic a) { failures += !last_addition_holds(v, a, 8); });
    EXPECT_GT(failures, 0);
}

// Lemma "last two roundings": s a multiple of 2^g, e = RN(s) with s in a binade of ulp
// 2^c > 2^g, and 1 + e with an ulp of 2^(c+1) at most: then
//   |RN(1 + e) - (1 + s)| <= 2^c + 2^(c-1) - 2^g.
// The kernel meets it with e in [-1/2, -1/4) (1 + e below 1) and e in [1/2, 1) (1 + e in
// [3/2, 2)); |s| in [2^j, 2^(j+1)) for j = -2 and j = -1 stands for both.
long last_two_failures(int p, int j, int sign_of_s, int g, int y_half_exponent_allowed, long* checked)
{
    long failures = 0;
    const int c = j - p + 1;
    for (i128 n = pow2i(j - g); n < pow2i(j + 1 - g); ++n) {
        const Dyadic s = make(sign_of_s * n, g);
        const Dyadic e = round_nearest(s, p);
        const Dyadic one_plus_e = add(pow2(0), e);
        if (binade(one_plus_e) - p + 1 > y_half_exponent_allowed)
            continue;  // outside the lemma's hypothesis
        ++*checked;
        const Dyadic y = round_nearest(one_plus_e, p);
        const Dyadic bound = sub(add(pow2(c), pow2(c - 1)), pow2(g));
        failures += !less_equal(abs(sub(y, add(pow2(0), s))), bound);
    }
    return failures;
}

TEST(LastTwoRoundings, HoldForEveryGridAndBinade)
{
    struct Part {
        int j, sign_of_s;
    };
    for (int p : {6, 8, 10})
        for (Part part : {Part{-2, -1}, Part{-1, 1}})
            for (int g = part.j - p; g >= part.j - p - 5; --g) {
                const int c = part.j - p + 1;
                long checked = 0;
                EXPECT_EQ(last_two_failures(p, part.j, part.sign_of_s, g, c + 1, &checked), 0)
                    << "p = " << p << ", |s| in [2^" << part.j << ", 2^" << part.j + 1 << "), sign "
                    << part.sign_of_s << ", s a multiple of 2^" << g;
                EXPECT_GT(checked, 0);
            }
}

TEST(LastTwoRoundings, FailWhenOnePlusEIsCoarser)
{
    // e in [-1/4, -1/8): 1 + e has four times the ulp of e, and the joint bound no longer holds.
    long checked = 0;
    const int p = 8, j = -3;
    EXPECT_GT(last_two_failures(p, j, -1, j - p - 2, j - p + 3, &checked), 0);
    EXPECT_GT(checked, 0);
}

}  // namespace
