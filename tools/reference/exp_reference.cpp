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
constexpr mpfr_exp_t normal_emin = -1021;    // 2^-1022 = 0.5 * 2^-1021: below it a value is tiny
constexpr mpfr_prec_t exact_precision = 160;
constexpr mpfr_prec_t carried_precision = 256;  // a quantity of a Variant kept unrounded (r*r needs 106)

double quiet_nan() { return std::bit_cast<double>(std::uint64_t{0x7FF8000000000000}); }

bool is_signalling_nan(double d)
{
    const std::uint64_t b = std::bit_cast<std::uint64_t>(d);
    return (b & 0x7FF0000000000000) == 0x7FF0000000000000 && (b & 0x000FFFFFFFFFFFFF) != 0 &&
           (b & 0x0008000000000000) == 0;
}

// Sets the calling thread's MPFR exponent range for the scope: binary64's, or the widest
// MPFR has (in which no value of the steps overflows or underflows).
class ExponentRange {
public:
    enum Kind { binary64, unbounded };
    explicit ExponentRange(Kind kind) : emin_(mpfr_get_emin()), emax_(mpfr_get_emax())
    {
        mpfr_set_emin(kind == binary64 ? binary64_emin : mpfr_get_emin_min());
        mpfr_set_emax(kind == binary64 ? binary64_emax : mpfr_get_emax_max());
    }
    ~ExponentRange()
    {
        mpfr_set_emin(emin_);
        mpfr_set_emax(emax_);
    }
    ExponentRange(const ExponentRange&) = delete;
    ExponentRange& operator=(const ExponentRange&) = delete;

private:
    mpfr_exp_t emin_, emax_;
};

class Binary64Range : public ExponentRange {
public:
    Binary64Range() : ExponentRange(binary64) {}
};

// A binary64 value held in MPFR (or, for a Variant's unrounded quantity, a wider one).
// Each operation rounds once to 53 bits and then to the subnormal grid, exactly as one
// IEEE operation would.  A signalling NaN is remembered: MPFR has only one kind of NaN.
class B64 {
public:
    explicit B64(mpfr_prec_t precision = binary64_precision) { mpfr_init2(v_, precision); }
    explicit B64(double d) : B64()
    {
        mpfr_set_d(v_, d, MPFR_RNDN);  // exact
        signalling_ = is_signalling_nan(d);
    }
    ~B64() { mpfr_clear(v_); }
    B64(const B64&) = delete;
    B64& operator=(const B64&) = delete;

    mpfr_ptr get() { return v_; }
    mpfr_srcptr get() const { return v_; }
    bool signalling() const { return signalling_; }
    double to_double() const { return mpfr_nan_p(v_) ? quiet_nan() : mpfr_get_d(v_, MPFR_RNDN); }

private:
    mpfr_t v_;
    bool signalling_ = false;
};

// The operations of the steps, each with the flags IEEE 754 has it raise (default
// exception handling): invalid for a NaN made from non-NaN operands or for any signalling
// operand; divide-by-zero for a finite nonzero number divided by zero; overflow when the
// result rounded to 53 bits with an unbounded exponent exceeds the largest finite value;
// inexact when the delivered result differs from the exact one; underflow when it is
// inexact and tiny, tininess judged on the exact value (before rounding) or on the value
// rounded to 53 bits with an unbounded exponent (after rounding).
class Ops {
public:
    explicit Ops(mpfr_rnd_t rnd) : rnd_(rnd) {}

    void add(B64& r, const B64& a, const B64& b)
    {
        apply(r, [&](mpfr_ptr o, mpfr_rnd_t m) { return mpfr_add(o, a.get(), b.get(), m); }, {&a, &b});
    }
    void sub(B64& r, const B64& a, const B64& b)
    {
        apply(r, [&](mpfr_ptr o, mpfr_rnd_t m) { return mpfr_sub(o, a.get(), b.get(), m); }, {&a, &b});
    }
    void mul(B64& r, const B64& a, const B64& b)
    {
        apply(r, [&](mpfr_ptr o, mpfr_rnd_t m) { return mpfr_mul(o, a.get(), b.get(), m); }, {&a, &b});
    }
    void div(B64& r, const B64& a, const B64& b)
    {
        apply(r, [&](mpfr_ptr o, mpfr_rnd_t m) { return mpfr_div(o, a.get(), b.get(), m); }, {&a, &b}, true);
    }
    void fma(B64& r, const B64& a, const B64& b, const B64& c)
    {
        apply(r, [&](mpfr_ptr o, mpfr_rnd_t m) { return mpfr_fma(o, a.get(), b.get(), c.get(), m); },
              {&a, &b, &c});
    }
    void fms(B64& r, const B64& a, const B64& b, const B64& c)  // a*b - c, one rounding
    {
        apply(r, [&](mpfr_ptr o, mpfr_rnd_t m) { return mpfr_fms(o, a.get(), b.get(), c.get(), m); },
              {&a, &b, &c});
    }
    // a*b + c fused, or as a rounded product and a rounded sum (a Variant's split step).
    void fma_or_split(B64& r, const B64& a, const B64& b, const B64& c, bool split)
    {
        if (!split)
            return fma(r, a, b, c);
        B64 p;
        mul(p, a, b);
        add(r, p, c);
    }
    void scale(B64& r, const B64& y, long k)
    {
        apply(r, [&](mpfr_ptr o, mpfr_rnd_t m) { return mpfr_mul_2si(o, y.get(), k, m); }, {&y});
    }
    // The conversion of t to an integer by truncation: inexact unless t is integral (|t|
    // stays far below 2^31 on the main path, so it is never invalid).
    long truncate(const B64& t)
    {
        if (!mpfr_integer_p(t.get()))
            raise(flag::inexact, flag::inexact);
        return mpfr_get_si(t.get(), MPFR_RNDZ);
    }

    unsigned flags_after_rounding() const { return after_; }
    unsigned flags_before_rounding() const { return before_; }

private:
    template <class Operation>
    void apply(B64& r, Operation operation, std::initializer_list<const B64*> operands, bool division = false)
    {
        int ternary = operation(r.get(), rnd_);
        ternary = mpfr_check_range(r.get(), ternary, rnd_);
        ternary = mpfr_subnormalize(r.get(), ternary, rnd_);

        bool nan_operand = false, signalling = false;
        for (const B64* o : operands) {
            nan_operand |= mpfr_nan_p(o->get()) != 0;
            signalling |= o->signalling();
        }
        if (signalling || (mpfr_nan_p(r.get()) && !nan_operand))
            return raise(flag::invalid, flag::invalid);
        if (mpfr_nan_p(r.get()))
            return;  // a quiet NaN passed on: no flag

        unsigned common = 0;
        if (division && mpfr_regular_p((*operands.begin())->get()) && mpfr_zero_p((*(operands.begin() + 1))->get()))
            common |= flag::divbyzero;
        bool tiny_after = false, tiny_before = false;
        {
            const ExponentRange unbounded(ExponentRange::unbounded);
            mpfr_t rounded, truncated;
            mpfr_inits2(binary64_precision, rounded, truncated, static_cast<mpfr_ptr>(nullptr));
            operation(rounded, rnd_);
            operation(truncated, MPFR_RNDZ);  // below 2^-1022 exactly when the exact value is
            if (mpfr_regular_p(rounded) && mpfr_get_exp(rounded) > binary64_emax)
                common |= flag::overflow;
            tiny_after = mpfr_regular_p(rounded) && mpfr_get_exp(rounded) < normal_emin;
            tiny_before = mpfr_regular_p(truncated) && mpfr_get_exp(truncated) < normal_emin;
            mpfr_clears(rounded, truncated, static_cast<mpfr_ptr>(nullptr));
        }
        if (ternary != 0)
            common |= flag::inexact;
        raise(common | (ternary != 0 && tiny_after ? flag::underflow : 0u),
              common | (ternary != 0 && tiny_before ? flag::underflow : 0u));
    }
    void raise(unsigned after, unsigned before)
    {
        after_ |= after;
        before_ |= before;
    }

    mpfr_rnd_t rnd_;
    unsigned after_ = 0, before_ = 0;
};

// A Variant's quantity carried without rounding (to 256 bits: exact for the products).
template <class Operation>
void carry(B64& r, Operation operation)
{
    const ExponentRange unbounded(ExponentRange::unbounded);
    operation(r.get());
}

}  // namespace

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


StepResult exp_steps(double x_in, double tail_in, Rounding mode, const Variant& variant)
{
    if (std::isnan(x_in)) {
        // The bits as given.  The quiet comparison that sorts x out signals invalid on a
        // signalling NaN, as IEEE 754 has every quiet predicate do.
        const unsigned f = is_signalling_nan(x_in) ? flag::invalid : 0u;
        return {x_in, false, 0, f, f, false};
    }

    double constant[constant_count];
    for (int i = 0; i < constant_count; ++i)
        constant[i] = std::bit_cast<double>(reference_constants[i].bits ^ (i == variant.flipped_constant ? 1u : 0u));

    const Binary64Range range;
    Ops op(to_mpfr(mode));
    const B64 x(x_in), tail(tail_in);
    const B64 overflow_limit(constant[0]), underflow_limit(constant[1]);
    const B64 one(1.0);

    // The final (or forced) scaling and what the caller sees of it.
    auto finish = [&](const B64& y, long k, bool main_path) {
        B64 result;
        op.scale(result, y, k);
        const bool scaled_finite_nonzero = mpfr_regular_p(y.get()) != 0;
        const bool range_error =
            scaled_finite_nonzero && (mpfr_inf_p(result.get()) || mpfr_zero_p(result.get()));
        return StepResult{result.to_double(), main_path, static_cast<std::int32_t>(main_path ? k : 0),
                          op.flags_after_rounding(), op.flags_before_rounding(), range_error};
    };

    if (mpfr_greater_p(x.get(), overflow_limit.get())) {
        if (mpfr_inf_p(x.get()))
            return {x_in, false, 0, 0, 0, false};
        return finish(one, 5000, false);
    }
    if (mpfr_less_p(x.get(), underflow_limit.get())) {
        if (mpfr_inf_p(x.get()))
            return {0.0, false, 0, 0, 0, false};
        return finish(one, -5000, false);
    }

    const B64 log2e(constant[2]), ln2_head(constant[3]), ln2_tail(constant[4]);
    const B64 c1(constant[5]), c2(constant[6]), c3(constant[7]), c4(constant[8]), c5(constant[9]);
    const B64 two(2.0);
    const B64 half(mpfr_signbit(x.get()) ? -0.5 : 0.5);
    auto split = [&](FusedStep s) { return variant.split == s; };
    auto unrounded = [&](RoundedStep s) { return variant.unrounded == s; };

    B64 t;
    op.fma_or_split(t, x, log2e, half, split(FusedStep::t));
    const long k_long = op.truncate(t);
    const B64 k(static_cast<double>(k_long));  // |k| <= 1084: exact

    B64 k_head, r_head, r_low, r;
    op.mul(k_head, k, ln2_head);  // exact
    op.sub(r_head, x, k_head);    // exact
    if (split(FusedStep::r_low)) {
        B64 k_tail;
        op.mul(k_tail, k, ln2_tail);
        op.sub(r_low, k_tail, tail);
    } else {
        op.fms(r_low, k, ln2_tail, tail);
    }
    op.sub(r, r_head, r_low);

    B64 s(unrounded(RoundedStep::s) ? carried_precision : binary64_precision);
    if (unrounded(RoundedStep::s))
        carry(s, [&](mpfr_ptr o) { mpfr_mul(o, r.get(), r.get(), MPFR_RNDN); });
    else
        op.mul(s, r, r);
    B64 p4, p3, p2, poly;
    op.fma_or_split(p4, s, c5, c4, split(FusedStep::horner_coef4));
    op.fma_or_split(p3, p4, s, c3, split(FusedStep::horner_coef3));
    op.fma_or_split(p2, p3, s, c2, split(FusedStep::horner_coef2));
    op.fma_or_split(poly, p2, s, c1, split(FusedStep::horner_coef1));

    B64 q;
    if (unrounded(RoundedStep::poly_s)) {
        B64 neg_poly;
        mpfr_neg(neg_poly.get(), poly.get(), MPFR_RNDN);
        op.fma(q, neg_poly, s, r);
    } else {
        B64 poly_s;
        op.mul(poly_s, poly, s);
        op.sub(q, r, poly_s);
    }

    B64 rq(unrounded(RoundedStep::r_q) ? carried_precision : binary64_precision);
    if (unrounded(RoundedStep::r_q))
        carry(rq, [&](mpfr_ptr o) { mpfr_mul(o, r.get(), q.get(), MPFR_RNDN); });
    else
        op.mul(rq, r, q);
    B64 two_minus_q, w(unrounded(RoundedStep::w) ? carried_precision : binary64_precision);
    op.sub(two_minus_q, two, q);
    if (unrounded(RoundedStep::w))
        carry(w, [&](mpfr_ptr o) { mpfr_div(o, rq.get(), two_minus_q.get(), MPFR_RNDN); });
    else
        op.div(w, rq, two_minus_q);

    B64 low_minus_w, sum, y;
    op.sub(low_minus_w, r_low, w);
    op.sub(sum, r_head, low_minus_w);
    op.add(y, sum, one);
    return finish(y, k_long, true);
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

double ExactValue::rounded(mpfr_rnd_t rnd) const
{
    const Binary64Range range;
    B64 r;
    int ternary = mpfr_set(r.get(), value_, rnd);
    ternary = mpfr_check_range(r.get(), ternary, rnd);
    mpfr_subnormalize(r.get(), ternary, rnd);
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
