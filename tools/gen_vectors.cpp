// gen_vectors: writes the known-answer vectors for __exp__D from the MPFR step reference.
//
// Usage: gen_vectors OUTPUT_FILE
// Every expected value, flag and errno comes from expd_ref::exp_steps (MPFR, one rounding
// per step, flags from MPFR's exact results).  Inputs are drawn from a fixed-seed
// std::mt19937_64 (its sequence is fixed by the C++ standard) and built from integers or
// with MPFR, so the file is identical on every run.  Double arithmetic serves only to
// propose inputs (the screen in find_sensitive(), and single correctly rounded products
// in find_r_low_sensitive()), the same on every IEEE machine; MPFR confirms each one.
#include <mpfr.h>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "reference/exp_reference.h"
#include "support/fp_bits.h"
#include "support/special_inputs.h"
#include "support/vectors.h"

namespace {

using expd_ref::FusedStep;
using expd_ref::RoundedStep;
using expd_ref::Rounding;
using expd_ref::Variant;
using expd_test::bits;
using expd_test::from_bits;
using expd_test::special::inf;
using expd_test::special::largest_finite;

constexpr double exp_overflow_limit = expd_test::special::overflow_limit;
constexpr double exp_underflow_limit = expd_test::special::underflow_limit;
constexpr int k_min = -1084, k_max = 1033;

// The double n steps above x in value (below for n < 0); x finite and nonzero, and the
// steps must not cross zero.
double step_ulps(double x, int n)
{
    const std::int64_t direction = std::signbit(x) ? -n : n;
    return from_bits(bits(x) + static_cast<std::uint64_t>(direction));
}

struct Case {
    double x, tail;
    Rounding mode;
    std::string tag;
};

class Cases {
public:
    void add(double x, double tail, const std::string& tag, Rounding mode = Rounding::nearest)
    {
        cases_.push_back({x, tail, mode, tag});
    }
    const std::vector<Case>& all() const { return cases_; }

private:
    std::vector<Case> cases_;
};

class Sampler {
public:
    explicit Sampler(std::uint64_t seed) : rng_(seed) { mpfr_inits2(53, a_, b_, u_, static_cast<mpfr_ptr>(nullptr)); }
    ~Sampler() { mpfr_clears(a_, b_, u_, static_cast<mpfr_ptr>(nullptr)); }

    std::uint64_t next() { return rng_(); }
    bool coin() { return next() >> 63; }
    std::int64_t integer(std::int64_t lo, std::int64_t hi)  // inclusive
    {
        return lo + static_cast<std::int64_t>(next() % static_cast<std::uint64_t>(hi - lo + 1));
    }

    // Uniform in value on [lo, hi], rounded to nearest, computed in MPFR.
    double uniform(double lo, double hi)
    {
        mpfr_set_ui_2exp(u_, static_cast<unsigned long>(next() >> 11), -53, MPFR_RNDN);  // exact
        mpfr_set_d(a_, lo, MPFR_RNDN);
        mpfr_set_d(b_, hi, MPFR_RNDN);
        mpfr_sub(b_, b_, a_, MPFR_RNDN);
        mpfr_fma(a_, b_, u_, a_, MPFR_RNDN);
        return mpfr_get_d(a_, MPFR_RNDN);
    }

    // Uniform over the doubles in [lo, hi] (0 < lo < hi): log-uniform magnitude, random sign.
    double log_uniform(double lo, double hi)
    {
        const double m = from_bits(static_cast<std::uint64_t>(integer(bits(lo), bits(hi))));
        return coin() ? -m : m;
    }

private:
    std::mt19937_64 rng_;
    mpfr_t a_, b_, u_;
};

enum class TailClass { zero, tiny, small, tenth };

double draw_tail(Sampler& rng, TailClass c)
{
    switch (c) {
    case TailClass::zero: return rng.coin() ? -0.0 : 0.0;
    case TailClass::tiny: return rng.log_uniform(0x1p-80, 0x1p-30);
    case TailClass::small: return rng.log_uniform(0x1p-30, 0x1p-5);
    case TailClass::tenth: return rng.uniform(-0.1, 0.1);
    }
    return 0.0;
}

const char* tail_class_name(TailClass c)
{
    switch (c) {
    case TailClass::zero: return "tail0";
    case TailClass::tiny: return "tail-tiny";
    case TailClass::small: return "tail-small";
    case TailClass::tenth: return "tail-tenth";
    }
    return "";
}

// m*ln2 + offset rounded to the nearest double (m and offset exact in a double).
double multiple_of_ln2(double m, double offset = 0.0)
{
    mpfr_t v;
    mpfr_init2(v, 200);
    mpfr_const_log2(v, MPFR_RNDN);
    mpfr_mul_d(v, v, m, MPFR_RNDN);
    mpfr_add_d(v, v, offset, MPFR_RNDN);
    const double d = mpfr_get_d(v, MPFR_RNDN);
    mpfr_clear(v);
    return d;
}

void add_special_values(Cases& out, Rounding mode)
{
    namespace special = expd_test::special;
    for (std::uint64_t p : special::nan_x_bits)
        for (double t : special::any_tails)
            out.add(from_bits(p), t, "nan-x", mode);
    for (double t : special::any_tails) {
        out.add(inf, t, "inf-x", mode);
        out.add(-inf, t, "inf-x", mode);
    }

    const double beyond_tails[] = {0.0, -200.0, -1e300, -inf, special::quiet_nan};
    for (double t : beyond_tails) {
        for (double x : special::x_above)
            out.add(x, t, "forced-overflow", mode);
        for (double x : special::x_below)
            out.add(x, t == -200.0 ? 200.0 : t, "forced-underflow", mode);
    }

    const double zeros[] = {0.0, -0.0};
    for (double x : zeros)
        for (double t : zeros)
            out.add(x, t, "zero-x", mode);
    const double tiny_x[] = {0x1p-1074, -0x1p-1074, 0x1p-1022, -0x1.8p-600, 1e-300, 0x1p-60, -0x1p-54, 0x1p-53};
    for (double x : tiny_x) {
        out.add(x, 0.0, "tiny-x", mode);
        out.add(x, 0x1p-60, "tiny-x", mode);
    }

    out.add(1.0, 0.0, "e", mode);
    out.add(-1.0, 0.0, "e", mode);
    out.add(1.0, 0x1p-55, "e", mode);

    // Both limits belong to the main path: there a bad tail gives NaN, not the forced result.
    for (double x : special::x_with_bad_tails)
        for (double t : special::bad_tails)
            out.add(x, t, "bad-tail", mode);

    // The range tests look at x alone.
    out.add(800.0, -200.0, "x-alone", mode);
    out.add(-800.0, 200.0, "x-alone", mode);
    out.add(exp_overflow_limit, -20.0, "x-alone", mode);
    out.add(exp_underflow_limit, 20.0, "x-alone", mode);

    // Around ln(largest finite): k = 1024 with y < 1 stays finite; a little more overflows.
    const double ln_max = multiple_of_ln2(1024);
    for (int i = -4; i <= 4; ++i)
        out.add(step_ulps(ln_max, i), 0.0, "ln-max", mode);
    out.add(ln_max, 0x1p-45, "ln-max", mode);
    out.add(ln_max, -0x1p-45, "ln-max", mode);
    out.add(710.0, 0.0, "final-overflow", mode);
    out.add(716.0, 0.0, "final-overflow", mode);

    // Near the smallest subnormal: e^-745 and where results round to zero.
    const double ln_min_half = multiple_of_ln2(-1075);  // below it results round to zero
    out.add(-745.0, 0.0, "subnormal-edge", mode);
    for (int i = -3; i <= 3; ++i)
        out.add(step_ulps(ln_min_half, i), 0.0, "subnormal-edge", mode);
    out.add(multiple_of_ln2(-1022), 0.0, "subnormal-edge", mode);  // smallest normal
    out.add(-708.4, 0.0, "subnormal-edge", mode);
}

void add_range_limits(Cases& out, Rounding mode)
{
    const double tails[] = {0.0, 0x1p-30, -0x1p-30, 0x1p-5, -0x1p-5};
    for (int i = -3; i <= 3; ++i)
        for (double t : tails) {
            out.add(step_ulps(exp_overflow_limit, i), t, "limit-overflow", mode);
            out.add(step_ulps(exp_underflow_limit, i), t, "limit-underflow", mode);
        }
}

// For every boundary (j + 1/2)*ln2 between two k the reduction produces (every stride-th
// one): the doubles around it where k actually switches in this mode, with one neighbour
// on each side.  The rounding of t moves the switch by an ulp or two between modes.
void add_reduction_boundaries(Cases& out, Rounding mode, int stride)
{
    for (int j = k_min; j < k_max; j += stride) {
        const double b = multiple_of_ln2(j + 0.5);  // j + 0.5 is exact
        const int span = 4;
        std::vector<double> xs;
        for (int i = -span; i <= span; ++i)
            xs.push_back(step_ulps(b, i));  // ascending in value
        bool switched = false;
        for (std::size_t i = 1; i < xs.size(); ++i) {
            if (expd_ref::exp_steps(xs[i - 1], 0.0, mode).k != expd_ref::exp_steps(xs[i], 0.0, mode).k) {
                if (i >= 2)
                    out.add(xs[i - 2], 0.0, "k-boundary", mode);
                out.add(xs[i - 1], 0.0, "k-boundary", mode);
                out.add(xs[i], 0.0, "k-boundary", mode);
                if (i + 1 < xs.size())
                    out.add(xs[i + 1], 0.0, "k-boundary", mode);
                switched = true;
            }
        }
        if (!switched)
            std::fprintf(stderr, "gen_vectors: k does not switch near (%d + 1/2)*ln2\n", j);
    }
    if (mode != Rounding::nearest)
        return;
    // Just inside +-ln2/2, where k leaves 0.
    out.add(multiple_of_ln2(0.5), 0.0, "k-boundary");
    out.add(multiple_of_ln2(-0.5), 0.0, "k-boundary");
}

void add_random(Cases& out, Sampler& rng, int per_class, Rounding mode, const char* prefix)
{
    for (TailClass c : {TailClass::zero, TailClass::tiny, TailClass::small, TailClass::tenth}) {
        const std::string tag = std::string(prefix) + tail_class_name(c);
        for (int i = 0; i < per_class; ++i) {
            const double x = (i % 4 == 3) ? rng.log_uniform(0x1p-60, 716.0)
                                          : rng.uniform(exp_underflow_limit, exp_overflow_limit);
            out.add(x, draw_tail(rng, c), tag, mode);
        }
    }
}

void add_subnormal_results(Cases& out, Sampler& rng, int count, Rounding mode)
{
    for (int i = 0; i < count; ++i) {
        const double x = rng.uniform(-745.2, -708.3);
        out.add(x, i % 2 ? 0.0 : draw_tail(rng, TailClass::small), "subnormal", mode);
    }
}

// Tiny tails that move the result: a kernel that drops the tail or adds it with the
// wrong sign fails these.
void add_tail_effect(Cases& out, Sampler& rng, int count)
{
    for (int found = 0; found < count;) {
        const double x = rng.uniform(-700.0, 700.0);
        const double tail = rng.log_uniform(0x1p-56, 0x1p-50);
        if (expd_ref::exp_steps(x, tail).value != expd_ref::exp_steps(x, 0.0).value) {
            out.add(x, tail, "tail-effect");
            ++found;
        }
    }
}

// The faults at the edges of the SIMD paths' domain (x in about [-744, 709], |tail| <=
// 0.125): a widened domain would answer these lanes without the scalar call's errno, or
// with a product that overflows or flushes where scalb rounds once.
void add_vector_domain_edges(Cases& out, Rounding mode)
{
    const double xs[] = {709.0, 709.7, 709.78, 710.0, -744.0, -744.5, -745.13, -745.5, -746.0, -748.0, -750.0, -751.0};
    const double tails[] = {0.0, 0.125, -0.125, 0.2, -0.2, 0.9, -0.9, 1.0, -1.0};
    for (double x : xs)
        for (double t : tails)
            out.add(x, t, "vector-domain-edge", mode);
}

// Tails far beyond the contract (round-to-nearest).  x in range never looks at the tail's size; for
// |tail| >= 2^54 the reduction gives r = tail exactly, and the steps' first overflow
// decides the result: below tail_product_overflow everything stays finite; from it on r*q
// overflows (q ~ -exp_coef5*r^10), so w and y are infinite with the sign of -tail; from
// tail_quotient_nan on poly*s overflows too, q = -inf and the quotient is inf/inf = NaN.
// The boundaries follow from the constants alone, not from x or k: the header states them,
// and a bisection over the reference's steps confirms them here.
constexpr double tail_product_overflow = from_bits(0x45E3FB3D08174727);  // 0x1.3fb3d08174727p+95
constexpr double tail_quotient_nan = from_bits(0x467CE496B6093F69);      // 0x1.ce496b6093f69p+104
// Where the last Horner step overflows on its own (inf from a fused operation, with
// finite operands): NaN on both sides, the same flags.
constexpr double tail_poly_overflow = from_bits(0x4820BF281C1977DD);  // 0x1.0bf281c1977ddp+131

// The smallest positive tail at which the result for x = 0 satisfies stop (which holds
// from there on), by bisection over the bit patterns of [2^54, 2^200].
template <class Predicate>
double first_tail_where(Predicate stop)
{
    std::uint64_t below = bits(0x1p54), above = bits(0x1p200);
    while (above - below > 1) {
        const std::uint64_t mid = below + (above - below) / 2;
        (stop(expd_ref::exp_steps(0.0, from_bits(mid)).value) ? above : below) = mid;
    }
    return from_bits(above);
}

bool add_huge_tails(Cases& out, Rounding mode)
{
    const double thresholds[] = {tail_product_overflow, tail_quotient_nan, tail_poly_overflow};
    const double xs[] = {0.0, 1.0, -1.0, 0.5, 700.0, -745.0, exp_overflow_limit, exp_underflow_limit};
    for (double threshold : thresholds)
        for (double x : xs)
            for (double magnitude : {step_ulps(threshold, -1), threshold}) {
                out.add(x, magnitude, "huge-tail", mode);
                out.add(x, -magnitude, "huge-tail", mode);
            }
    // Across the ranges with x = 1.  Finite values that mean nothing: e^r's rational form
    // tends to 1 as |r| grows, so 2^20 gives exactly 2; from 2^52 on the quotient's
    // rounding leaves multiples of ulp(tail) in y, of either sign.  Then -+inf and NaN.
    const double meaningless[] = {1.0, 16.0, 0x1p20, 0x1p30, 1e20, 0x1p52, 0x1.8p53, 0x1p80, 0x1p96, 0x1p104, 0x1p105};
    for (double t : meaningless) {
        out.add(1.0, t, "huge-tail", mode);
        out.add(1.0, -t, "huge-tail", mode);
    }
    // Negative results (y < 0) from the same roundings.
    out.add(0x1.6b6872b020c48p+7, -0x1.8298c65073054p+58, "huge-tail", mode);
    out.add(0x1.7bde353f7ced8p+8, -0x1.d68ad59a16e0ep+53, "huge-tail", mode);
    if (mode != Rounding::nearest)
        return true;
    const bool confirmed = first_tail_where([](double y) { return !std::isfinite(y); }) == tail_product_overflow &&
                           first_tail_where([](double y) { return std::isnan(y); }) == tail_quotient_nan;
    if (!confirmed)
        std::fprintf(stderr, "gen_vectors: the steps' overflow boundaries for huge tails are not the stated ones\n");
    return confirmed;
}

// Subnormal results that the final scaling produces exactly: they raise inexact (from
// the earlier steps) but not underflow.  About half the results between x = -708.8 and
// -708.4 are of this kind.
void add_exact_subnormal_scaling(Cases& out, Sampler& rng, int count)
{
    for (int found = 0, tries = 0; found < count && tries < 100000; ++tries) {
        const double x = rng.uniform(-708.8, -708.4);
        const expd_ref::StepResult r = expd_ref::exp_steps(x, 0.0);
        if (std::fabs(r.value) < 0x1p-1022 && r.flags_after_rounding == expd_test::flag::inexact) {
            out.add(x, 0.0, "subnormal-exact-scaling");
            ++found;
        }
    }
}

// Screen in plain binary64 (this file is built without contraction, like the kernel):
// y and k from the steps as a Variant evaluates them.  Only a proposal; the file records
// inputs on which the MPFR reference confirms the difference.
struct Screened {
    double y;
    std::int32_t k;
    bool operator==(const Screened& o) const { return bits(y) == bits(o.y) && k == o.k; }
};

class Screen {
public:
    explicit Screen(const Variant& v) : v_(v)
    {
        for (int i = 0; i < expd_ref::constant_count; ++i)
            c_[i] = from_bits(expd_ref::reference_constants[i].bits ^ (i == v.flipped_constant ? 1u : 0u));
    }
    Screened operator()(double x, double tail) const
    {
        const double log2e = c_[2], ln2_head = c_[3], ln2_tail = c_[4];
        const double t = f(FusedStep::t, x, log2e, std::signbit(x) ? -0.5 : 0.5);
        const std::int32_t k_int = static_cast<std::int32_t>(t);
        const double k = k_int;
        const double r_head = x - k * ln2_head;
        double r_low;
        if (v_.split == FusedStep::r_low) {
            const double p = k * ln2_tail;
            r_low = p - tail;
        } else {
            r_low = std::fma(k, ln2_tail, -tail);
        }
        const double r = r_head - r_low;
        const double s = r * r;
        const double p4 = f(FusedStep::horner_coef4, s, c_[9], c_[8]);
        const double p3 = f(FusedStep::horner_coef3, p4, s, c_[7]);
        const double p2 = f(FusedStep::horner_coef2, p3, s, c_[6]);
        const double poly = f(FusedStep::horner_coef1, p2, s, c_[5]);
        double q;
        if (v_.unrounded == RoundedStep::poly_s) {
            q = std::fma(-poly, s, r);
        } else {
            const double ps = poly * s;
            q = r - ps;
        }
        const double w = (r * q) / (2.0 - q);
        return {(r_head - (r_low - w)) + 1.0, k_int};
    }

private:
    double f(FusedStep step, double a, double b, double d) const
    {
        if (v_.split == step) {
            const double p = a * b;
            return p + d;
        }
        return std::fma(a, b, d);
    }
    Variant v_;
    double c_[expd_ref::constant_count];
};

// Where a sensitivity search draws its inputs, one kind per draw in turn; all from
// integers, scaled exactly.  Four kinds of five keep the tail within the contract; the fifth lets |r| reach about 3.7 (|tail| <= 3), where the higher
// coefficients weigh some 10^8 times more than at |r| <= ln2/2: a last bit of exp_coef5
// changes about 1 result in 10^12 in the contract and 1 in 10^5 there.
class SearchInputs {
public:
    explicit SearchInputs(Sampler& rng) : rng_(rng) {}
    void draw(long i, double* x, double* tail)
    {
        switch (i % 5) {
        case 0: {  // near a reduction boundary, where k and the inexactness of t change
            // One draw per statement: the order of evaluation of arguments is unspecified.
            const double boundary = boundaries_[static_cast<std::size_t>(rng_.integer(0, k_max - k_min - 1))];
            *x = step_ulps(boundary, static_cast<int>(rng_.integer(-3, 3)));
            *tail = 0.0;
            return;
        }
        case 1: *x = main_x(); *tail = draw_tail(rng_, TailClass::tiny); return;
        case 2: *x = main_x(); *tail = draw_tail(rng_, TailClass::small); return;
        case 3: {
            *x = main_x();
            const double sign = rng_.coin() ? -1.0 : 1.0;
            *tail = sign * scaled(0, std::int64_t{1} << 52, -52) * 0.1;  // |tail| <= 0.1
            return;
        }
        default: *x = main_x(); *tail = scaled(-3ll << 50, 3ll << 50, -50); return;
        }
    }
    static void init_boundaries()
    {
        if (!boundaries_.empty())
            return;
        for (int j = k_min; j < k_max; ++j)
            boundaries_.push_back(multiple_of_ln2(j + 0.5));
    }

private:
    // An integer in [lo, hi] times 2^e: exact (|integer| < 2^53).
    double scaled(std::int64_t lo, std::int64_t hi, int e) { return std::ldexp(static_cast<double>(rng_.integer(lo, hi)), e); }
    double main_x() { return scaled(-700ll << 43, 700ll << 43, -43); }
    Sampler& rng_;
    static inline std::vector<double> boundaries_;
};

// Inputs on which the Variant's result differs from the steps' (bits, in round-to-nearest).
void find_sensitive(Cases& out, Sampler& rng, const Variant& v, bool screened, int count, long budget,
                    const std::string& tag)
{
    SearchInputs::init_boundaries();
    SearchInputs inputs(rng);
    const Screen faulty(v), as_specified(Variant{});
    int found = 0;
    for (long i = 0; i < budget && found < count; ++i) {
        double x, tail;
        inputs.draw(i, &x, &tail);
        if (screened && faulty(x, tail) == as_specified(x, tail))
            continue;
        if (bits(expd_ref::exp_steps(x, tail, Rounding::nearest, v).value) ==
            bits(expd_ref::exp_steps(x, tail, Rounding::nearest).value))
            continue;
        out.add(x, tail, tag);
        ++found;
    }
    if (found < count)
        std::fprintf(stderr, "gen_vectors: only %d of %d %s cases found\n", found, count, tag.c_str());
}

// The limits decide the route of x alone: a last bit changes what the inputs at the limit
// and its neighbours give where the route matters (a tail that moves a main-path result
// far from the forced one, or makes it NaN).
void find_limit_sensitive(Cases& out, int constant, const std::string& tag)
{
    const double limit = from_bits(expd_ref::reference_constants[constant].bits);
    const double tails[] = {0.0, 20.0, -20.0, expd_test::special::quiet_nan, inf, -inf, 1e300};
    Variant v;
    v.flipped_constant = constant;
    int found = 0;
    for (int i = -2; i <= 2; ++i)
        for (double t : tails) {
            const double x = step_ulps(limit, i);
            const expd_ref::StepResult a = expd_ref::exp_steps(x, t), b = expd_ref::exp_steps(x, t, Rounding::nearest, v);
            if (bits(a.value) != bits(b.value)) {
                out.add(x, t, tag);
                ++found;
            }
        }
    if (found == 0)
        std::fprintf(stderr, "gen_vectors: no %s cases found\n", tag.c_str());
}

// ln2_tail and the rounding inside r_low = k*ln2_tail - tail move y by at most about
// |k|*2^-85, so a random input shows them about once in 10^7.  Built instead: x = k*ln2_head
// (a double, so r_head = 0) and tail = k*ln2_tail -+ 2^-54 plus a few of its ulps, so
// that r_low is about +-2^-54 and y = 1 - r_low + w lies next to the midpoint 1 - 2^-54
// (or 1 + 2^-53) between two doubles: there the last bits of k*ln2_tail decide y.
// (The doubles are formed by single correctly rounded operations, the same everywhere.)
void find_r_low_sensitive(Cases& out, const Variant& v, const std::string& tag)
{
    const double ln2_head = from_bits(expd_ref::reference_constants[3].bits);
    const double ln2_tail = from_bits(expd_ref::reference_constants[4].bits);
    int found = 0;
    for (int k = k_max - 1; k > k_min && found < 12; k -= 7)
        for (double offset : {0x1p-54, -0x1p-53})
            for (int e = -3; e <= 3 && found < 12; ++e) {
                const double x = k * ln2_head;  // exact: 43 significant bits
                const double tail = step_ulps(k * ln2_tail - offset, e);
                if (bits(expd_ref::exp_steps(x, tail).value) !=
                    bits(expd_ref::exp_steps(x, tail, Rounding::nearest, v).value)) {
                    out.add(x, tail, tag);
                    ++found;
                }
            }
    if (found < 12)
        std::fprintf(stderr, "gen_vectors: only %d %s cases found\n", found, tag.c_str());
}

// t = x*log2e + 1/2 split in two roundings can change k only where t and x*log2e lie in
// different binades, i.e. at the reduction boundaries (2^m - 1/2)*ln2 where k reaches a
// power of two, and only in round-to-nearest (directed roundings of nested grids compose
// exactly); elsewhere t moves by an ulp and k stays.  The doubles around all 22 such
// boundaries change no result.  What the split does show is a flag: for x below the
// normal range the rounded product x*log2e underflows, which the fused step never does,
// so with a tail that keeps s = r*r normal the split raises a spurious underflow.
void find_split_t_sensitive(Cases& out, const Variant& v, const std::string& tag)
{
    std::vector<double> xs;
    for (int m = 0; m <= 10; ++m)
        for (double sign : {1.0, -1.0}) {
            const double b = multiple_of_ln2(sign * (std::ldexp(1.0, m) - 0.5));
            for (int i = -64; i <= 64; ++i)
                xs.push_back(step_ulps(b, i));
        }
    for (double x : {0x1p-1074, -0x1p-1074, 0x1.8p-1060, -0x1p-1030, 0x1.fffffffffffffp-1023})
        xs.push_back(x);
    int found = 0;
    for (double x : xs)
        for (double tail : {0.0, 0x1p-60, -0x1p-30}) {
            if (tail != 0.0 && std::fabs(x) > 0x1p-1022)
                continue;
            const expd_ref::StepResult a = expd_ref::exp_steps(x, tail),
                                       c = expd_ref::exp_steps(x, tail, Rounding::nearest, v);
            if (bits(a.value) != bits(c.value) || a.flags_after_rounding != c.flags_after_rounding) {
                out.add(x, tail, tag);
                ++found;
            }
        }
    if (found == 0)
        std::fprintf(stderr, "gen_vectors: no %s cases found\n", tag.c_str());
}

void add_sensitivity_classes(Cases& out, Sampler& rng)
{
    for (int c = 0; c < expd_ref::constant_count; ++c) {
        const std::string tag = std::string("last-bit-") + expd_ref::reference_constants[c].name;
        Variant v;
        v.flipped_constant = c;
        if (c < 2)
            find_limit_sensitive(out, c, tag);
        else if (c == 4)
            find_r_low_sensitive(out, v, tag);
        else
            find_sensitive(out, rng, v, true, 12, 20'000'000, tag);
    }
    const char* fused_names[] = {"split-t", "split-r_low", "split-horner-coef4", "split-horner-coef3",
                                 "split-horner-coef2", "split-horner-coef1"};
    for (int f = 0; f < expd_ref::fused_step_count; ++f) {
        Variant v;
        v.split = static_cast<FusedStep>(f);
        if (v.split == FusedStep::t)
            find_split_t_sensitive(out, v, fused_names[f]);
        else if (v.split == FusedStep::r_low)
            find_r_low_sensitive(out, v, fused_names[f]);
        else
            find_sensitive(out, rng, v, true, 12, 20'000'000, fused_names[f]);
    }
    // q = r - poly*s contracted is the fault a compiler makes: many cases, so that the
    // contracted build's test sees most of them fail.
    const char* rounded_names[] = {"exact-s", "contract-q", "exact-r_q", "exact-w"};
    for (int r = 0; r < expd_ref::rounded_step_count; ++r) {
        Variant v;
        v.unrounded = static_cast<RoundedStep>(r);
        const bool fma_screen = v.unrounded == RoundedStep::poly_s;
        find_sensitive(out, rng, v, fma_screen, fma_screen ? 300 : 12, fma_screen ? 4'000'000 : 100'000,
                       rounded_names[r]);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // MPFR builds subnormal doubles with the FPU: undo flush-to-zero that a startup file
    // linked under -ffast-math may have turned on.
    std::fesetenv(FE_DFL_ENV);
    if (argc != 2) {
        std::fprintf(stderr, "usage: gen_vectors OUTPUT_FILE\n");
        return 2;
    }
    Sampler rng(0x65787044);  // fixed seed: the file must regenerate identically

    Cases cases;
    add_special_values(cases, Rounding::nearest);
    add_range_limits(cases, Rounding::nearest);
    add_vector_domain_edges(cases, Rounding::nearest);
    add_reduction_boundaries(cases, Rounding::nearest, 1);
    add_random(cases, rng, 1500, Rounding::nearest, "random-");
    add_subnormal_results(cases, rng, 1000, Rounding::nearest);
    add_exact_subnormal_scaling(cases, rng, 40);
    add_tail_effect(cases, rng, 300);
    add_sensitivity_classes(cases, rng);
    for (Rounding m : {Rounding::upward, Rounding::downward, Rounding::toward_zero}) {
        add_special_values(cases, m);
        add_range_limits(cases, m);
        add_vector_domain_edges(cases, m);
        add_random(cases, rng, 250, m, "random-");
        add_subnormal_results(cases, rng, 200, m);
    }
    if (!add_huge_tails(cases, Rounding::nearest))
        return 1;
    for (Rounding m : {Rounding::upward, Rounding::downward, Rounding::toward_zero})
        add_huge_tails(cases, m);
    for (Rounding m : {Rounding::upward, Rounding::downward, Rounding::toward_zero})
        add_reduction_boundaries(cases, m, 7);

    std::FILE* f = std::fopen(argv[1], "w");
    if (!f) {
        std::fprintf(stderr, "gen_vectors: cannot write %s\n", argv[1]);
        return 1;
    }
    std::vector<expd_test::Vector> vectors;
    int rule_dependent = 0;
    for (const Case& c : cases.all()) {
        const expd_ref::StepResult r = expd_ref::exp_steps(c.x, c.tail, c.mode);
        vectors.push_back({c.x, c.tail, r.value, c.mode, r.flags_after_rounding, r.flags_before_rounding,
                           r.range_error, c.tag});
        rule_dependent += r.flags_after_rounding != r.flags_before_rounding;
    }
    std::fputs(expd_test::vectors_header().c_str(), f);
    std::fprintf(f, "# Rows whose flags depend on the tininess rule: %d.\n", rule_dependent);
    for (const expd_test::Vector& v : vectors)
        std::fprintf(f, "%s\n", expd_test::format_vector(v).c_str());
    if (std::fclose(f) != 0) {
        std::fprintf(stderr, "gen_vectors: error writing %s\n", argv[1]);
        return 1;
    }
    return 0;
}
