// MPFR evaluation of the exponential kernel's steps in emulated binary64.
#include "exp_reference.h"

#include <mpfr.h>

#include <bit>
#include <cmath>
#include <algorithm>
#include <limits>

namespace expd_ref {
namespace {

constexpr mpfr_prec_t binary64_precision = 53;
constexpr mpfr_exp_t binary64_emin = -1073;  // 2^-1074 = 0.5 * 2^-1073 in MPFR's convention
constexpr mpfr_exp_t binary64_emax = 1024;   // largest finite = (1 - 2^-53) * 2^1024
constexpr mpfr_prec_t exact_precision = 160;

mpfr_rnd_t to_mpfr(Rounding mode)
{
    switch (mode) {
    case Rounding::upward: return MPFR_RNDU;
    case Rounding::downward: return MPFR_RNDD;
    case Rounding::toward_zero: return MPFR_RNDZ;
    case Rounding::nearest: break;
    }
    return MPFR_RNDN;
}

double quiet_nan() { return std::bit_cast<double>(std::uint64_t{0x7FF8000000000000}); }

// Switches the calling thread's MPFR exponent range to binary64 for the scope.
class Binary64Range {
public:
    Binary64Range() : emin_(mpfr_get_emin()), emax_(mpfr_get_emax())
    {
        mpfr_set_emin(binary64_emin);
        mpfr_set_emax(binary64_emax);
    }
    ~Binary64Range()
    {
        mpfr_set_emin(emin_);
        mpfr_set_emax(emax_);
    }
    Binary64Range(const Binary64Range&) = delete;
    Binary64Range& operator=(const Binary64Range&) = delete;

private:
    mpfr_exp_t emin_, emax_;
};

// A binary64 value held in MPFR.  Each operation rounds once to 53 bits and then to the
// subnormal grid, exactly as one IEEE operation would.
class B64 {
public:
    B64() { mpfr_init2(v_, binary64_precision); }
    explicit B64(double d) : B64() { mpfr_set_d(v_, d, MPFR_RNDN); }  // exact
    ~B64() { mpfr_clear(v_); }
    B64(const B64&) = delete;
    B64& operator=(const B64&) = delete;

    mpfr_ptr get() { return v_; }
    mpfr_srcptr get() const { return v_; }
    double to_double() const { return mpfr_nan_p(v_) ? quiet_nan() : mpfr_get_d(v_, MPFR_RNDN); }

private:
    mpfr_t v_;
};

class Ops {
public:
    explicit Ops(mpfr_rnd_t rnd) : rnd_(rnd) {}
    void add(B64& r, const B64& a, const B64& b) const { finish(r, mpfr_add(r.get(), a.get(), b.get(), rnd_)); }
    void sub(B64& r, const B64& a, const B64& b) const { finish(r, mpfr_sub(r.get(), a.get(), b.get(), rnd_)); }
    void mul(B64& r, const B64& a, const B64& b) const { finish(r, mpfr_mul(r.get(), a.get(), b.get(), rnd_)); }
    void div(B64& r, const B64& a, const B64& b) const { finish(r, mpfr_div(r.get(), a.get(), b.get(), rnd_)); }
    void fma(B64& r, const B64& a, const B64& b, const B64& c) const
    {
        finish(r, mpfr_fma(r.get(), a.get(), b.get(), c.get(), rnd_));
    }
    // a*b + c either fused or as a rounded product then a rounded sum.
    void fma_or_split(B64& r, const B64& a, const B64& b, const B64& c, bool split) const
    {
        if (!split)
            return fma(r, a, b, c);
        B64 p;
        mul(p, a, b);
        add(r, p, c);
    }
    void scale(B64& r, const B64& y, long k) const { finish(r, mpfr_mul_2si(r.get(), y.get(), k, rnd_)); }

private:
    void finish(B64& r, int ternary) const
    {
        ternary = mpfr_check_range(r.get(), ternary, rnd_);
        mpfr_subnormalize(r.get(), ternary, rnd_);
    }
    mpfr_rnd_t rnd_;
};

}  // namespace

StepResult exp_steps(double x_in, double tail_in, Rounding mode, Evaluation evaluation)
{
    if (std::isnan(x_in))
        return {x_in, false, 0};  // the bits as given

    const Binary64Range range;
    const Ops op(to_mpfr(mode));
    const B64 x(x_in), tail(tail_in);
    const B64 overflow_limit(std::bit_cast<double>(std::uint64_t{0x4086602B15B7ECF2}));
    const B64 underflow_limit(std::bit_cast<double>(std::uint64_t{0xC0877AF8EBEAE354}));
    const B64 one(1.0);

    if (mpfr_greater_p(x.get(), overflow_limit.get())) {
        if (mpfr_inf_p(x.get()))
            return {x_in, false, 0};
        B64 r;
        op.scale(r, one, 5000);
        return {r.to_double(), false, 0};
    }
    if (mpfr_less_p(x.get(), underflow_limit.get())) {
        if (mpfr_inf_p(x.get()))
            return {0.0, false, 0};
        B64 r;
        op.scale(r, one, -5000);
        return {r.to_double(), false, 0};
    }

    const B64 log2e(std::bit_cast<double>(std::uint64_t{0x3FF71547652B82FE}));
    const B64 ln2_head(std::bit_cast<double>(std::uint64_t{0x3FE62E42FEE00000}));
    const B64 ln2_tail(std::bit_cast<double>(std::uint64_t{0x3DEA39EF35793C76}));
    const B64 c1(std::bit_cast<double>(std::uint64_t{0x3FC555555555553E}));
    const B64 c2(std::bit_cast<double>(std::uint64_t{0xBF66C16C16BEBD93}));
    const B64 c3(std::bit_cast<double>(std::uint64_t{0x3F11566AAF25DE2C}));
    const B64 c4(std::bit_cast<double>(std::uint64_t{0xBEBBBD41C5D26BF1}));
    const B64 c5(std::bit_cast<double>(std::uint64_t{0x3E66376972BEA4D0}));
    const B64 two(2.0);
    const B64 half(mpfr_signbit(x.get()) ? -0.5 : 0.5);

    B64 t;
    op.fma(t, x, log2e, half);
    const long k_long = mpfr_get_si(t.get(), MPFR_RNDZ);
    const B64 k(static_cast<double>(k_long));  // |k| <= 1084: exact

    B64 k_head, r_head, neg_tail, r_low, r;
    op.mul(k_head, k, ln2_head);
    op.sub(r_head, x, k_head);
    mpfr_neg(neg_tail.get(), tail.get(), MPFR_RNDN);  // exact
    op.fma(r_low, k, ln2_tail, neg_tail);
    op.sub(r, r_head, r_low);

    const bool split = evaluation == Evaluation::split_horner;
    B64 s, p4, p3, p2, poly;
    op.mul(s, r, r);
    op.fma_or_split(p4, s, c5, c4, split);
    op.fma_or_split(p3, p4, s, c3, split);
    op.fma_or_split(p2, p3, s, c2, split);
    op.fma_or_split(poly, p2, s, c1, split);

    B64 q;
    if (evaluation == Evaluation::fused_step13) {
        B64 neg_poly;
        mpfr_neg(neg_poly.get(), poly.get(), MPFR_RNDN);
        op.fma(q, neg_poly, s, r);
    } else {
        B64 poly_s;
        op.mul(poly_s, poly, s);
        op.sub(q, r, poly_s);
    }

    B64 rq, two_minus_q, w;
    op.mul(rq, r, q);
    op.sub(two_minus_q, two, q);
    op.div(w, rq, two_minus_q);

    B64 low_minus_w, sum, y;
    op.sub(low_minus_w, r_low, w);
    op.sub(sum, r_head, low_minus_w);
    op.add(y, sum, one);

    B64 result;
    op.scale(result, y, k_long);
    return {result.to_double(), true, static_cast<std::int32_t>(k_long)};
}

ExactValue::ExactValue() { mpfr_init2(value_, exact_precision); }

ExactValue::~ExactValue() { mpfr_clear(value_); }

ExactExp::ExactExp(double x, double tail)
{
    // Default (wide) exponent range: e^(x + tail) neither overflows nor underflows here.
    // 160 bits hold x + tail exactly whenever the two are within 2^100 of each other;
    // otherwise the smaller one is far below anything a binary64 result can show.
    mpfr_set_d(value_, x, MPFR_RNDN);
    mpfr_add_d(value_, value_, tail, MPFR_RNDN);
    mpfr_exp(value_, value_, MPFR_RNDN);
}

ExactPow::ExactPow(double x, double y)
{
    mpfr_t base, exponent;
    mpfr_init2(base, binary64_precision);
    mpfr_init2(exponent, binary64_precision);
    mpfr_set_d(base, x, MPFR_RNDN);  // exact
    mpfr_set_d(exponent, y, MPFR_RNDN);
    mpfr_pow(value_, base, exponent, MPFR_RNDN);
    mpfr_clear(base);
    mpfr_clear(exponent);
}

double ExactValue::rounded() const
{
    const Binary64Range range;
    B64 r;
    int ternary = mpfr_set(r.get(), value_, MPFR_RNDN);
    ternary = mpfr_check_range(r.get(), ternary, MPFR_RNDN);
    mpfr_subnormalize(r.get(), ternary, MPFR_RNDN);
    return r.to_double();
}

double ExactValue::ulp_error(double got) const
{
    if (std::isnan(got))
        return mpfr_nan_p(value_) ? 0.0 : std::numeric_limits<double>::infinity();
    const double nearest = rounded();
    if (std::isinf(got) && std::isinf(nearest))
        return 0.0;

    // ulp of the correctly rounded result: 2^(e - 53) for a value with MPFR exponent e
    // (frexp's), never below the subnormal spacing 2^-1074.
    long ulp_exp = -1074;
    if (std::isinf(nearest)) {
        ulp_exp = 1024 - 52;  // the ulp 2^1024 would have
    } else if (nearest != 0.0) {
        int e = 0;
        (void)std::frexp(nearest, &e);  // exact: only reads the exponent
        ulp_exp = std::max<long>(e - 53, -1074);
    }

    mpfr_t diff;
    mpfr_init2(diff, exact_precision);
    if (std::isinf(got))
        mpfr_set_ui_2exp(diff, 1, 1024, MPFR_RNDN);
    else
        mpfr_set_d(diff, got, MPFR_RNDN);
    mpfr_sub(diff, diff, value_, MPFR_RNDN);
    mpfr_abs(diff, diff, MPFR_RNDN);
    mpfr_mul_2si(diff, diff, -ulp_exp, MPFR_RNDN);
    const double error = mpfr_get_d(diff, MPFR_RNDU);
    mpfr_clear(diff);
    return error;
}

double exp_correctly_rounded(double x, double tail) { return ExactExp(x, tail).rounded(); }

double ulp_error(double got, double x, double tail) { return ExactExp(x, tail).ulp_error(got); }

void release_thread_caches() { mpfr_free_cache(); }

}  // namespace expd_ref
