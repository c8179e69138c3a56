// gen_vectors: writes the known-answer vectors for __exp__D from the MPFR step reference.
//
// Usage: gen_vectors OUTPUT_FILE
// Every expected value comes from expd_ref::exp_steps (MPFR, one rounding per step).
// Inputs are drawn from a fixed-seed std::mt19937_64 (its sequence is fixed by the C++
// standard) and built from integers or with MPFR, so the file is identical on every run.
// The one use of double arithmetic is the screen in find_contraction_sensitive(), which
// only proposes candidates that MPFR then confirms.
#include <mpfr.h>

#include <algorithm>
#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "reference/exp_reference.h"

namespace {

using expd_ref::Evaluation;
using expd_ref::Rounding;

constexpr double exp_overflow_limit = std::bit_cast<double>(std::uint64_t{0x4086602B15B7ECF2});
constexpr double exp_underflow_limit = std::bit_cast<double>(std::uint64_t{0xC0877AF8EBEAE354});
constexpr double largest_finite = std::bit_cast<double>(std::uint64_t{0x7FEFFFFFFFFFFFFF});
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr int k_min = -1084, k_max = 1033;

std::uint64_t bits(double d) { return std::bit_cast<std::uint64_t>(d); }
double from_bits(std::uint64_t b) { return std::bit_cast<double>(b); }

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
    const std::uint64_t nan_payloads[] = {
        0x7FF8000000000000, 0xFFF8000000000000, 0x7FF8000000000123, 0x7FFFFFFFFFFFFFFF,
        0x7FF0000000000001, 0x7FF4000000000000, 0xFFF0000000DEAD00,  // the last three signalling
    };
    const double any_tails[] = {0.0, -0.0, 1.0, 0x1p-5, -200.0, inf, -inf, 1e300,
                                from_bits(0x7FF8000000000777), from_bits(0x7FF0000000000042)};
    for (std::uint64_t p : nan_payloads)
        for (double t : any_tails)
            out.add(from_bits(p), t, "nan-x", mode);
    for (double t : any_tails) {
        out.add(inf, t, "inf-x", mode);
        out.add(-inf, t, "inf-x", mode);
    }

    const double above[] = {step_ulps(exp_overflow_limit, 1), 717.0, 800.0, 1e10, 1e300, largest_finite};
    const double below[] = {step_ulps(exp_underflow_limit, -1), -752.0, -800.0, -1e10, -1e300, -largest_finite};
    const double beyond_tails[] = {0.0, -200.0, -1e300, -inf, from_bits(0x7FF8000000000000)};
    for (double t : beyond_tails) {
        for (double x : above)
            out.add(x, t, "forced-overflow", mode);
        for (double x : below)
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

    const double in_range[] = {0.0, 1.0, -1.0, 0.5, 700.0, -740.0};
    const double bad_tails[] = {from_bits(0x7FF8000000000000), from_bits(0xFFF8000000000abc), inf, -inf,
                                1e155, -1e155, 1e200, largest_finite, -largest_finite};
    for (double x : in_range)
        for (double t : bad_tails)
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

// For every boundary (j + 1/2)*ln2 between two k the reduction produces: the doubles
// around it where k actually switches, with one neighbour on each side.
void add_reduction_boundaries(Cases& out)
{
    for (int j = k_min; j < k_max; ++j) {
        const double b = multiple_of_ln2(j + 0.5);  // j + 0.5 is exact
        const int span = 4;
        std::vector<double> xs;
        for (int i = -span; i <= span; ++i)
            xs.push_back(step_ulps(b, i));  // ascending in value
        bool switched = false;
        for (std::size_t i = 1; i < xs.size(); ++i) {
            if (expd_ref::exp_steps(xs[i - 1], 0.0).k != expd_ref::exp_steps(xs[i], 0.0).k) {
                if (i >= 2)
                    out.add(xs[i - 2], 0.0, "k-boundary");
                out.add(xs[i - 1], 0.0, "k-boundary");
                out.add(xs[i], 0.0, "k-boundary");
                if (i + 1 < xs.size())
                    out.add(xs[i + 1], 0.0, "k-boundary");
                switched = true;
            }
        }
        if (!switched)
            std::fprintf(stderr, "gen_vectors: k does not switch near (%d + 1/2)*ln2\n", j);
    }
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

// Screen in plain binary64 (this file is built without contraction, like the kernel):
// y from the steps with step 13 fused or the Horner steps split.  Only a proposal;
// the file records inputs on which the MPFR reference confirms the difference.
double screen_y(double x, double tail, Evaluation e)
{
    const double c1 = from_bits(0x3FC555555555553E), c2 = from_bits(0xBF66C16C16BEBD93),
                 c3 = from_bits(0x3F11566AAF25DE2C), c4 = from_bits(0xBEBBBD41C5D26BF1),
                 c5 = from_bits(0x3E66376972BEA4D0);
    const double log2e = from_bits(0x3FF71547652B82FE), ln2_head = from_bits(0x3FE62E42FEE00000),
                 ln2_tail = from_bits(0x3DEA39EF35793C76);
    const double k = static_cast<std::int32_t>(std::fma(x, log2e, std::signbit(x) ? -0.5 : 0.5));
    const double r_head = x - k * ln2_head, r_low = std::fma(k, ln2_tail, -tail), r = r_head - r_low;
    const double s = r * r;
    double poly;
    if (e == Evaluation::split_horner) {
        double p = s * c5;
        p = p + c4;
        p = p * s;
        p = p + c3;
        p = p * s;
        p = p + c2;
        p = p * s;
        poly = p + c1;
    } else {
        poly = std::fma(std::fma(std::fma(std::fma(s, c5, c4), s, c3), s, c2), s, c1);
    }
    double q;
    if (e == Evaluation::fused_step13) {
        q = std::fma(-poly, s, r);
    } else {
        const double ps = poly * s;
        q = r - ps;
    }
    const double w = (r * q) / (2.0 - q);
    return (r_head - (r_low - w)) + 1.0;
}

void find_contraction_sensitive(Cases& out, Sampler& rng, Evaluation e, int count, long budget, const char* tag)
{
    // |r| near its largest (ln2/2) makes the contracted rounding matter most often: draw x
    // from the doubles with 0.25 <= |x - k*ln2| <= 0.3465, by bit pattern.
    struct Window {
        std::uint64_t lo, hi;
    };
    std::vector<Window> windows;
    for (int k = -1000; k <= 1000; ++k)
        for (double sign : {1.0, -1.0}) {
            const std::uint64_t a = bits(multiple_of_ln2(k, sign * 0.25));
            const std::uint64_t b = bits(multiple_of_ln2(k, sign * 0.3465));
            if (std::signbit(from_bits(a)) == std::signbit(from_bits(b)))
                windows.push_back({std::min(a, b), std::max(a, b)});
        }

    int found = 0;
    for (long i = 0; i < budget && found < count; ++i) {
        const Window& w = windows[static_cast<std::size_t>(rng.integer(0, static_cast<std::int64_t>(windows.size()) - 1))];
        const double x = from_bits(static_cast<std::uint64_t>(rng.integer(w.lo, w.hi)));
        const double tail = draw_tail(rng, i % 2 ? TailClass::tiny : TailClass::small);
        if (screen_y(x, tail, e) == screen_y(x, tail, Evaluation::as_specified))
            continue;
        if (expd_ref::exp_steps(x, tail, Rounding::nearest, e).value ==
            expd_ref::exp_steps(x, tail, Rounding::nearest, Evaluation::as_specified).value)
            continue;
        out.add(x, tail, tag);
        ++found;
    }
    if (found < count)
        std::fprintf(stderr, "gen_vectors: only %d of %d %s cases found\n", found, count, tag);
}

char mode_letter(Rounding m)
{
    switch (m) {
    case Rounding::nearest: return 'n';
    case Rounding::upward: return 'u';
    case Rounding::downward: return 'd';
    case Rounding::toward_zero: return 'z';
    }
    return '?';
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
    add_reduction_boundaries(cases);
    add_random(cases, rng, 1500, Rounding::nearest, "random-");
    add_subnormal_results(cases, rng, 1000, Rounding::nearest);
    add_tail_effect(cases, rng, 300);
    find_contraction_sensitive(cases, rng, Evaluation::fused_step13, 300, 4'000'000, "contract-step13");
    find_contraction_sensitive(cases, rng, Evaluation::split_horner, 60, 60'000'000, "split-horner");
    for (Rounding m : {Rounding::upward, Rounding::downward, Rounding::toward_zero}) {
        add_special_values(cases, m);
        add_range_limits(cases, m);
        add_random(cases, rng, 250, m, "random-");
        add_subnormal_results(cases, rng, 200, m);
    }

    std::FILE* f = std::fopen(argv[1], "w");
    if (!f) {
        std::fprintf(stderr, "gen_vectors: cannot write %s\n", argv[1]);
        return 1;
    }
    std::fprintf(f,
                 "# Known-answer vectors for __exp__D, generated by tools/gen_vectors from the MPFR step reference.\n"
                 "# Columns: x tail expected (binary64 bit patterns in hex), rounding mode (n u d z), class.\n"
                 "# A NaN expected with a non-NaN x accepts any NaN; with a NaN x the bits must match exactly.\n");
    for (const Case& c : cases.all()) {
        const double expected = expd_ref::exp_steps(c.x, c.tail, c.mode).value;
        std::fprintf(f, "%016llx %016llx %016llx %c %s\n", static_cast<unsigned long long>(bits(c.x)),
                     static_cast<unsigned long long>(bits(c.tail)), static_cast<unsigned long long>(bits(expected)),
                     mode_letter(c.mode), c.tag.c_str());
    }
    if (std::fclose(f) != 0) {
        std::fprintf(stderr, "gen_vectors: error writing %s\n", argv[1]);
        return 1;
    }
    return 0;
}
