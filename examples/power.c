/* x^y = e^(y ln x) through __exp__D.
 *
 * y ln x is formed in double-double (a head and a tail whose sum carries about 106 bits)
 * and handed to __exp__D as its two arguments: the tail is never rounded into the head.
 * Forming y * log(x) in one double instead loses up to half an ulp of a number as large as
 * 745, which is a relative error of 2^-44 in the result, a few hundred ulps.
 *
 * The double-double operations are the classic error-free transformations; they need
 * IEEE arithmetic as written (no contraction, no reassociation), which the build enforces.
 */
#include "power.h"

#include <math.h>

#include "expd.h"

typedef struct {
    double hi, lo;
} dd;

/* a + b = s.hi + s.lo exactly. */
static dd two_sum(double a, double b)
{
    const double s = a + b;
    const double bb = s - a;
    const dd r = {s, (a - (s - bb)) + (b - bb)};
    return r;
}

/* The same for |a| >= |b|. */
static dd fast_two_sum(double a, double b)
{
    const double s = a + b;
    const dd r = {s, b - (s - a)};
    return r;
}

/* a * b = p.hi + p.lo exactly (one fused multiply-add gives the rounding error). */
static dd two_prod(double a, double b)
{
    const double p = a * b;
    const dd r = {p, fma(a, b, -p)};
    return r;
}

static dd dd_add(dd a, dd b)
{
    const dd s = two_sum(a.hi, b.hi);
    return fast_two_sum(s.hi, s.lo + (a.lo + b.lo));
}

static dd dd_mul(dd a, dd b)
{
    const dd p = two_prod(a.hi, b.hi);
    return fast_two_sum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

static dd dd_mul_d(dd a, double b)
{
    const dd p = two_prod(a.hi, b);
    return fast_two_sum(p.hi, p.lo + a.lo * b);
}

/* a / b: a first quotient, then the quotient of the exact remainder. */
static dd dd_div(dd a, dd b)
{
    const double q1 = a.hi / b.hi;
    const dd r = dd_add(a, dd_mul_d(b, -q1));
    const double q2 = r.hi / b.hi;
    return fast_two_sum(q1, q2);
}

/* ln x for finite x > 0, about 2^-100 relative.
 * x = 2^e m with m in [sqrt(1/2), sqrt(2)); ln m = 2 atanh(f) with f = (m - 1)/(m + 1),
 * |f| < 0.172: ln m = 2f (1 + f^2/3 + f^4/5 + ...).  The leading 1/3 is kept in
 * double-double; the rest of the series is below 0.006 and needs only a double. */
static dd dd_log(double x)
{
    static const dd ln2 = {0x1.62e42fefa39efp-1, 0x1.abc9e3b39803fp-56};
    static const dd one_third = {0x1.5555555555555p-2, 0x1.5555555555555p-56};
    int e;
    double m = frexp(x, &e); /* exact, subnormals included */
    if (m < 0x1.6a09e667f3bcdp-1) {
        m *= 2.0;
        e -= 1;
    }
    const dd num = {m - 1.0, 0.0}; /* exact: m is within a factor 2 of 1 */
    const dd f = dd_div(num, two_sum(m, 1.0));
    const dd f2 = dd_mul(f, f);
    const double z = f2.hi;
    /* 1/5 + z/7 + ... + z^11/27: truncation below 2^-60 of the whole term. */
    double rest = 1.0 / 27;
    static const double inverse_odd[] = {1.0 / 25, 1.0 / 23, 1.0 / 21, 1.0 / 19, 1.0 / 17, 1.0 / 15,
                                         1.0 / 13, 1.0 / 11, 1.0 / 9,  1.0 / 7,  1.0 / 5};
    for (unsigned i = 0; i < sizeof inverse_odd / sizeof inverse_odd[0]; ++i)
        rest = rest * z + inverse_odd[i];
    const dd series = dd_add(one_third, dd_mul_d(f2, rest)); /* 1/3 + f^2/5 + ... */
    const dd one = {1.0, 0.0};
    const dd ln_m = dd_mul(dd_mul_d(f, 2.0), dd_add(one, dd_mul(f2, series)));
    return dd_add(dd_mul_d(ln2, (double)e), ln_m);
}

double example_pow(double x, double y)
{
    if (!(x > 0.0) || isinf(x) || !isfinite(y))
        return NAN;
    const dd t = dd_mul_d(dd_log(x), y); /* y ln x = t.hi + t.lo, |t.lo| <= ulp(t.hi)/2 */
    return __exp__D(t.hi, t.lo);
}
