// soft_fma(a, b, c): a*b + c rounded once, in integer arithmetic, for targets without a
// fused multiply-add instruction.
//
// Method: the significands' product is formed exactly as a 128-bit integer (53 x 53 bits
// fit in 106); c's significand is aligned to it with every shifted-out bit folded into
// a sticky bit, so that the 128-bit sum is the exact value rounded to odd at about 70
// bits below the result's last place; one rounding to binary64 (53 bits, or fewer for a
// subnormal result) in the caller's rounding mode gives the correctly rounded a*b + c.
// Nothing is ever rounded twice, so the bits do not depend on the platform's own fma
// (MinGW-w64's, for one, is not correctly rounded).  Normal operands with a normal result
// take a shorter path of the same method (soft_fma_by_integers); soft_fma_general takes
// the rest.  Before either, where |a*b| lies far below |c| (the kernel's Horner steps),
// the plain product and sum, each rounded once, are the fused result whenever c plus the
// rounded product is no rounding point, which one exact test decides (fused_by_plain_sum).
//
// The caller's rounding mode is never read or changed through the environment: where the
// result is inexact, one floating-point operation of the same rounding shape decides the
// last bit (and raises inexact): an addition on the general path, a conversion from a
// 64-bit integer on the fast one, the sum itself on the plain-sum path.  The exception flags are those of one fused operation:
// inexact, overflow, underflow (tiny and inexact; tininess is detected as the target's
// own arithmetic does: after rounding on x86, before rounding on Arm), invalid for inf*0
// and inf - inf and for a signalling NaN operand.  They are raised by real floating-point
// operations (that addition, an overflowing product that is also the returned value, or
// a small operation on volatile operands), so they land in the caller's environment
// without any fenv call.
//
// NaN operands, as the hardware instruction does (soft_fms, at the end, is a*b - c with
// the target's rule for a NaN c):
//   x86:  the first NaN of a, b, c, quieted; invalid if any operand is signalling;
//         0*inf + qNaN gives that qNaN without invalid.
//   Arm:  the first signalling NaN of c, a, b, else the first quiet one, quieted;
//         0*inf + qNaN gives the default NaN and invalid.
// inf*0 and inf - inf without a NaN operand give the target's default NaN.
// Flush-to-zero and denormals-are-zero modes are not modelled: IEEE gradual underflow.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

// EXPD_USE_SOFT_FMA: the kernel's fused steps call soft_fma, on x86 and 32-bit Arm when
// the target's flags give no FMA instruction (GCC says so with __FP_FAST_FMA, Clang with
// __FMA__ or __ARM_FEATURE_FMA only), and on WebAssembly, which has none.  Other targets
// have the instruction in their ABI, or a C library fma that rounds once.  A build may
// predefine it (the WebAssembly benchmark's copy over the C library's fma).
#if defined(EXPD_USE_SOFT_FMA)
#elif (defined(__x86_64__) || defined(__i386__) || defined(__arm__) || defined(__wasm__)) && \
    !defined(__FP_FAST_FMA) && !defined(__FMA__) && !defined(__ARM_FEATURE_FMA)
#define EXPD_USE_SOFT_FMA 1
#else
#define EXPD_USE_SOFT_FMA 0
#endif

namespace expd_detail {

namespace soft_fma_internal {

// Tininess detection and NaN rules of the target's arithmetic (see above).
#if defined(__arm__) || defined(__aarch64__)
inline constexpr bool tininess_after_rounding = false;
inline constexpr bool arm_nan_rules = true;
#else
inline constexpr bool tininess_after_rounding = true;
inline constexpr bool arm_nan_rules = false;
#endif

// Whether the caller's rounding mode takes |v| = q + f, 0 < f < 1, up to q + 1, for the
// class of f (below a half, a half, above a half; `half` is f's first bit, `below` any
// bit under it) and the sign of v.  The hardware answers: one addition of the same
// shape, 2^52 + (q mod 2) + f with v's sign, rounds to an integer in that mode exactly as
// v does.  It raises inexact and nothing else, which is what an inexact result needs.
inline bool rounds_up(std::uint64_t q, bool half, bool below, bool negative)
{
    const double base = static_cast<double>((std::uint64_t{1} << 52) | (q & 1));  // exact
    const double fraction = half ? (below ? 0.75 : 0.5) : 0.25;
    const double signed_base = negative ? -base : base;
    const double sum = signed_base + (negative ? -fraction : fraction);  // rounded once
    return sum - signed_base != 0.0;                                      // exact: 0 or +-1
}

// A 128-bit unsigned integer: the compiler's where it has one, else two halves (32-bit
// targets have no __int128).
#if defined(__SIZEOF_INT128__)

using U128 = unsigned __int128;

inline U128 multiply(std::uint64_t a, std::uint64_t b) { return static_cast<U128>(a) * b; }
inline U128 from_low(std::uint64_t v) { return v; }
inline U128 make(std::uint64_t hi, std::uint64_t lo) { return (static_cast<U128>(hi) << 64) | lo; }
inline std::uint64_t low(U128 v) { return static_cast<std::uint64_t>(v); }
inline std::uint64_t high(U128 v) { return static_cast<std::uint64_t>(v >> 64); }
inline bool is_zero(U128 v) { return v == 0; }
inline bool less(U128 a, U128 b) { return a < b; }
inline U128 add(U128 a, U128 b) { return a + b; }
inline U128 subtract(U128 a, U128 b) { return a - b; }
inline U128 shift_left(U128 v, int n) { return v << n; }  // 0 <= n < 128
inline U128 shift_right(U128 v, int n) { return v >> n; }  // 0 <= n < 128
inline U128 negate_if(U128 v, bool negate)  // -v modulo 2^128 when asked, without a branch
{
    const U128 mask = -static_cast<U128>(negate);
    return (v ^ mask) - mask;
}

#else

struct U128 {
    std::uint64_t hi, lo;
};

inline U128 multiply(std::uint64_t a, std::uint64_t b)
{
    const std::uint64_t a0 = a & 0xFFFFFFFF, a1 = a >> 32, b0 = b & 0xFFFFFFFF, b1 = b >> 32;
    const std::uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    const std::uint64_t middle = (p00 >> 32) + (p01 & 0xFFFFFFFF) + (p10 & 0xFFFFFFFF);
    return {p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32), (middle << 32) | (p00 & 0xFFFFFFFF)};
}
inline U128 from_low(std::uint64_t v) { return {0, v}; }
inline U128 make(std::uint64_t hi, std::uint64_t lo) { return {hi, lo}; }
inline std::uint64_t low(U128 v) { return v.lo; }
inline std::uint64_t high(U128 v) { return v.hi; }
inline bool is_zero(U128 v) { return (v.hi | v.lo) == 0; }
inline bool less(U128 a, U128 b) { return a.hi < b.hi || (a.hi == b.hi && a.lo < b.lo); }
inline U128 add(U128 a, U128 b)
{
    const std::uint64_t lo = a.lo + b.lo;
    return {a.hi + b.hi + (lo < a.lo), lo};
}
inline U128 subtract(U128 a, U128 b) { return {a.hi - b.hi - (a.lo < b.lo), a.lo - b.lo}; }
inline U128 shift_left(U128 v, int n)  // 0 <= n < 128
{
    if (n == 0)
        return v;
    if (n >= 64)
        return {v.lo << (n - 64), 0};
    return {(v.hi << n) | (v.lo >> (64 - n)), v.lo << n};
}
inline U128 shift_right(U128 v, int n)  // 0 <= n < 128
{
    if (n == 0)
        return v;
    if (n >= 64)
        return {0, v.hi >> (n - 64)};
    return {v.hi >> n, (v.lo >> n) | (v.hi << (64 - n))};
}
inline U128 negate_if(U128 v, bool negate)  // -v modulo 2^128 when asked, without a branch
{
    const std::uint64_t mask = -static_cast<std::uint64_t>(negate);
    const std::uint64_t lo = v.lo ^ mask, hi = v.hi ^ mask;
    return {hi - mask - (lo < mask), lo - mask};  // lo < mask: the low word borrows
}

#endif

inline int leading_zeros(U128 v)
{
    return high(v) ? std::countl_zero(high(v)) : 64 + std::countl_zero(low(v));
}

// v >> n with every bit shifted out ORed into the lowest bit (n >= 0, any size).
inline U128 shift_right_sticky(U128 v, int n)
{
    if (n == 0)
        return v;
    if (n >= 128)
        return from_low(is_zero(v) ? 0u : 1u);
    const U128 kept = shift_right(v, n);
    const bool lost = !is_zero(subtract(v, shift_left(kept, n)));
    // OR, not add: an odd kept value plus one would carry into the bits it keeps.
    return add(kept, from_low(lost && !(low(kept) & 1) ? 1u : 0u));
}

// m >> n rounded to an integer in the caller's rounding mode, for a value of sign
// `negative`, where the rounded value fits in 54 bits; `inexact` tells whether a nonzero
// bit was dropped (and then inexact has been raised).
inline std::uint64_t round_shifted(U128 m, int n, bool negative, bool& inexact)
{
    if (n <= 0) {
        inexact = false;
        return low(shift_left(m, -n));
    }
    std::uint64_t q = 0;
    bool half = false, below;  // the first dropped bit; any dropped bit under it
    if (n > 128) {
        below = !is_zero(m);
    } else {
        const int h = n - 1;  // the first dropped bit
        const U128 above = shift_right(m, h);
        q = n < 128 ? low(shift_right(above, 1)) : 0;
        half = (low(above) & 1) != 0;
        below = !is_zero(subtract(m, shift_left(above, h)));
    }
    inexact = half || below;
    return inexact && rounds_up(q, half, below, negative) ? q + 1 : q;
}

// Flags raised by operations whose results nobody reads: the volatile operands and
// the volatile store keep the compiler from folding or dropping them.
[[gnu::noinline, gnu::cold]] inline void raise_underflow_inexact()
{
    volatile double smallest_normal = 0x1p-1022, tiny = 0x1p-60;
    volatile double sink = smallest_normal * tiny;  // tiny before and after rounding, inexact
    (void)sink;
}
[[gnu::noinline, gnu::cold]] inline void raise_invalid()
{
    volatile double zero = 0.0, inf = std::numeric_limits<double>::infinity();
    volatile double sink = zero * inf;  // invalid only
    (void)sink;
}

constexpr std::uint64_t sign_bit = 0x8000000000000000;
constexpr std::uint64_t quiet_bit = 0x0008000000000000;

inline bool is_nan_bits(std::uint64_t b) { return (b & ~sign_bit) > 0x7FF0000000000000; }
inline bool is_signalling_bits(std::uint64_t b) { return is_nan_bits(b) && !(b & quiet_bit); }

// At least one of a, b, c is NaN.
[[gnu::noinline, gnu::cold]] inline double nan_operand(double a, double b, double c)
{
    const std::uint64_t ab = std::bit_cast<std::uint64_t>(a), bb = std::bit_cast<std::uint64_t>(b),
                        cb = std::bit_cast<std::uint64_t>(c);
    const bool any_signalling = is_signalling_bits(ab) || is_signalling_bits(bb) || is_signalling_bits(cb);
    std::uint64_t chosen;
    if constexpr (arm_nan_rules) {
        const bool inf_times_zero = (a == 0 && b - b != b - b) || (b == 0 && a - a != a - a);
        if (!any_signalling && is_nan_bits(cb) && inf_times_zero && !is_nan_bits(ab) && !is_nan_bits(bb))
            return a * b;  // default NaN, invalid
        const std::uint64_t order[3] = {cb, ab, bb};
        chosen = 0;
        for (std::uint64_t v : order)
            if (is_signalling_bits(v)) {
                chosen = v;
                break;
            }
        if (!chosen)
            for (std::uint64_t v : order)
                if (is_nan_bits(v)) {
                    chosen = v;
                    break;
                }
    } else {
        chosen = is_nan_bits(ab) ? ab : is_nan_bits(bb) ? bb : cb;
    }
    if (any_signalling)
        raise_invalid();
    return std::bit_cast<double>(chosen | quiet_bit);
}

// Significand and exponent of a finite nonzero |v|: |v| = m * 2^e, m < 2^53.
inline void decompose(std::uint64_t bits, std::uint64_t& m, int& e)
{
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    m = bits & 0x000FFFFFFFFFFFFF;
    if (biased == 0) {
        e = -1074;
    } else {
        m |= std::uint64_t{1} << 52;
        e = biased - 1075;
    }
}

// v rounded once to binary64 in the caller's mode, with inexact when it rounds.
inline double rounded_to_double(std::int64_t v)
{
#if defined(__x86_64__)
    return static_cast<double>(v);  // one conversion instruction, in the mode of MXCSR
#else
    // 32-bit targets convert 64-bit integers in software or through the x87 unit, whose
    // mode is separate: two exact pieces instead, and one rounded addition.
    // v = (high * 2^32 + 2^31) + (low - 2^31), the first part of at most 33 bits.
    const std::int32_t high_part = static_cast<std::int32_t>(v >> 32);
    const std::int32_t low_part = static_cast<std::int32_t>(static_cast<std::uint32_t>(v) ^ 0x80000000u);
    return (static_cast<double>(high_part) * 0x1p32 + 0x1p31) + static_cast<double>(low_part);
#endif
}

// Every operand class and every result: special operands, subnormal operands or results,
// overflow, exact cancellation.  soft_fma's fast path hands these over.
[[gnu::noinline]] inline double soft_fma_general(double a, double b, double c)
{
    const std::uint64_t ab = std::bit_cast<std::uint64_t>(a), bb = std::bit_cast<std::uint64_t>(b),
                        cb = std::bit_cast<std::uint64_t>(c);
    constexpr std::uint64_t exponent_mask = 0x7FF0000000000000;

    // Rare operands: NaN, infinities, a zero factor.  These need no rounding of the
    // product: ordinary operations give the fused result and flags.
    const bool a_finite = (ab & exponent_mask) != exponent_mask, b_finite = (bb & exponent_mask) != exponent_mask,
               c_finite = (cb & exponent_mask) != exponent_mask;
    if (!(a_finite && b_finite && c_finite) || ((ab << 1) == 0) || ((bb << 1) == 0)) [[unlikely]] {
        if (is_nan_bits(ab) || is_nan_bits(bb) || is_nan_bits(cb))
            return nan_operand(a, b, c);
        if (!a_finite || !b_finite)
            return a * b + c;  // inf*0 invalid; inf + c exact, or inf - inf invalid
        if (!c_finite)
            return c;  // a finite product never changes an infinite c, and raises nothing
        return a * b + c;  // a zero factor: the product is an exact signed zero
    }

    const bool product_negative = ((ab ^ bb) & sign_bit) != 0;
    const bool c_negative = (cb & sign_bit) != 0;

    // The exact product, its top bit moved to bit 125 (two bits of headroom for the sum).
    std::uint64_t ma, mb;
    int ea, eb;
    decompose(ab, ma, ea);
    decompose(bb, mb, eb);
    U128 big = multiply(ma, mb);
    int big_exponent = ea + eb;
    {
        const int shift = leading_zeros(big) - 2;  // >= 20: the product has at most 106 bits
        big = shift_left(big, shift);
        big_exponent -= shift;
    }
    bool negative = product_negative;

    if ((cb << 1) != 0) {
        std::uint64_t mc;
        int ec;
        decompose(cb, mc, ec);
        U128 small = from_low(mc);
        {
            const int shift = leading_zeros(small) - 2;
            small = shift_left(small, shift);
            ec -= shift;
        }
        // Both operands now have their top bit at 125 and at least 20 zero bits at the
        // bottom, so the larger exponent is the larger magnitude.  Aligning the smaller
        // one with a sticky bit keeps the sum exact, or rounded to odd far below the
        // result's last place when bits fall off.
        if (ec > big_exponent || (ec == big_exponent && less(big, small))) {
            std::swap(big, small);
            std::swap(big_exponent, ec);
            negative = c_negative;
        }
        small = shift_right_sticky(small, big_exponent - ec);
        if (product_negative == c_negative) {
            big = add(big, small);
        } else {
            big = subtract(big, small);
            if (is_zero(big))  // exact cancellation: +0, or -0 when rounding downward,
                return c - c;  // as the exact difference of a nonzero c with itself gives
        }
    }

    // |a*b + c| ~ big * 2^big_exponent, nonzero.  Its leading bit has weight 2^top.
    const int msb = 127 - leading_zeros(big);
    const int top = msb + big_exponent;
    const std::uint64_t sign = negative ? sign_bit : 0;
    if (top > 1023) {
        // Overflow: the mode's rounding of +-2^1024 (+-inf, or the largest finite value
        // when rounding toward zero or away from the sign), with overflow and inexact.
        volatile double largest_power = 0x1p1023;
        return (negative ? -largest_power : static_cast<double>(largest_power)) * 2.0;
    }

    // The result's last place: 2^(top - 52) for a normal result, 2^-1074 below.  The two
    // agree at top = -1022, the lowest normal binade, so the comparison could as well
    // read top >= -1021: a test moved one binade higher selects the same last place for
    // every result (the tininess below decides the flags by top itself).
    const int last_place = top >= -1022 ? top - 52 : -1074;
    bool inexact;
    const std::uint64_t q = round_shifted(big, last_place - big_exponent, negative, inexact);
    // q * 2^last_place with q <= 2^53 (2^53 when the rounding carried into the next
    // binade); the exponent field and the significand add up to the encoding.
    const std::uint64_t magnitude = (static_cast<std::uint64_t>(last_place + 1074) << 52) + q;
    if (magnitude >= exponent_mask) {
        volatile double largest_power = 0x1p1023;  // rounded up past the largest finite value
        return (negative ? -largest_power : static_cast<double>(largest_power)) * 2.0;
    }
    const double result = std::bit_cast<double>(sign | magnitude);
    if (!inexact)
        return result;

    // Tiny: below 2^-1022 before rounding, or (x86) after rounding to 53 bits with an
    // unbounded exponent.
    bool tiny = top < -1022;
    if (tiny && tininess_after_rounding && top == -1023) {
        bool unused;
        tiny = round_shifted(big, top - 52 - big_exponent, negative, unused) < (std::uint64_t{1} << 53);
    }
    if (tiny)
        raise_underflow_inexact();  // inexact came with the rounding
    return result;
}

// The plain-sum path, for |a*b| far below |c| (the kernel's Horner steps): p_hat = a*b
// and sum = c + p_hat, each rounded once in the caller's mode, are the fused result and
// its flags unless c + p_hat is itself a rounding point.
//
// Why (off_rounding_points): c exact, p = a*b, p_hat = p rounded once, |p_hat| <= 2^-4 |c|.
// Each of the four roundings is constant strictly between consecutive rounding points
// (the doubles and the midpoints between them); near sum these are sum + j*g,
// g = ulp(c)/4: sum lies in c's binade or in a neighbouring one (|p_hat| <= 2^-4 |c|),
// where the doubles and midpoints are all multiples of ulp(c)/4 (the lower neighbour's
// midpoints are the finest; its bottom power of two, below which the spacing halves
// again, lies below |c| - |c|/16, out of reach).  Their distances to c,
// T_j = (sum - c) + j*g, are doubles: multiples of g (so is c, within a factor 2 of sum)
// below 2^52 g in magnitude.  A rounding is monotone and leaves a double unchanged, so p
// and p_hat lie on the same side of every T_j unless p_hat is one of them: when c + p_hat
// is not a rounding point, c + p and c + p_hat lie between the same two, and c + p rounds
// to sum in every mode.  e = c + p_hat - sum = p_hat - (sum - c) is formed exactly:
// sum - c by Sterbenz, and e is a multiple of ulp(p_hat) below ulp(sum) <= 2 ulp(c), at
// most 2^53 ulp(p_hat) when p_hat is no more than 52 binades below c.  c + p_hat is not
// a rounding point when e is not a multiple of g: |e|/g (below 8; the scaling, the
// truncation and the fraction are exact) is not a whole number.  The grid is tight: at
// ulp(c)/2 the lower binade's midpoints would pass, and the tests' cases near rounding
// points fail.
//
// Flags: bounds on the operands' exponents, tested before any plain operation, keep
// every operation from overflowing or underflowing, and keep |p| < |c|/2: then if c + p
// is a double D, p = D - c is one too (Sterbenz), so p_hat = p and c + p_hat = D are
// exact, and the plain operations raise inexact only where the fused one does, whether
// or not the test passes.  Where it passes the result and its flags (inexact) are the
// fused operation's.
inline int exponent_field(double v) { return static_cast<int>((std::bit_cast<std::uint64_t>(v) >> 52) & 0x7FF); }
inline double power_of_two_from_field(int field) { return std::bit_cast<double>(static_cast<std::uint64_t>(field) << 52); }
// Exponent fields 1 to 2046: a normal double.  (Unsigned: field 0 wraps to the top.)
inline bool normal_field(int field) { return static_cast<unsigned>(field - 1) < 0x7FEu; }

// Whether c + p_hat, whose rounding is sum, lies off every rounding point, for c with an
// exponent field from 55 to 1999 and a normal p_hat with |p_hat| <= 2^-4 |c|, at most 52
// binades below c: the callers establish these.
[[gnu::always_inline]] inline bool off_rounding_points(double c, double p_hat, double sum)
{
    const double z = sum - c;    // exact
    const double e = p_hat - z;  // exact: (c + p_hat) - sum
    const double w = std::fabs(e) * power_of_two_from_field(2100 - exponent_field(c));  // |e|/g, g = ulp(c)/4, exact
    return w - static_cast<double>(static_cast<std::int32_t>(w)) != 0.0;               // the fraction, exact
}

// The exponents' part of the plain-sum path's bounds: E(a) + E(b) from E(c) - 52 to E(c) - 6.
// Deliberately narrower than the argument needs, at both ends; no input can tell:
//   the top could rise to E(c) - 3 (|p_hat| <= |c|/2): that is all Sterbenz needs for
//   sum - c and for the flags, and sum then lies in c's binade or the one below, at or
//   above its bottom power of two, so the grid of off_rounding_points still holds every
//   rounding point within reach.  At E(c) - 2 the tests fail;
//   the bottom could sink as far as p_hat stays normal (E(c) - 63 with c >= 2^-959):
//   for p_hat deeper than 52 binades e may round, but a multiple of g below 8g in
//   magnitude has at most 3 bits and is never rounded, so a rounded e can only be
//   taken for a rounding point (the fused operation then decides), and it is inexact
//   only where c + p_hat, and so c + p, is.  A subnormal p_hat fails the tests.
inline bool plain_sum_window(int a_field, int b_field, int c_field)
{
    return static_cast<unsigned>(a_field + b_field - c_field - 971) <= 46u;
}

// a*b + c by the plain-sum path: true with the result, or false, having raised at most
// inexact, and that only where the fused operation raises it.
[[gnu::always_inline]] inline bool fused_by_plain_sum(double a, double b, double c, double& result)
{
    const int a_field = exponent_field(a), b_field = exponent_field(b), c_field = exponent_field(c);
    // a and b normal, c in [2^-959, 2^977), and E(a) + E(b) from E(c) - 52 to E(c) - 6:
    // then |a*b| is in [2^(E(c) - 52), 2^(E(c) - 4)), and p_hat in the same interval
    // closed: normal, at most 2^-4 |c| and at most 52 binades below c.
    // One branch for all four tests: the kernel inlines this in four steps, where a
    // separate branch for the window made the portable version about 15 % slower.
    const bool in_range = normal_field(a_field) & normal_field(b_field) & (static_cast<unsigned>(c_field - 64) < 1936u) &
                          plain_sum_window(a_field, b_field, c_field);
    if (!in_range)
        return false;
    const double p_hat = a * b;
    result = c + p_hat;
    return off_rounding_points(c, p_hat, result);
}

}  // namespace soft_fma_internal

namespace soft_fma_internal {

[[gnu::noinline, gnu::cold]] inline double general_from_bits(std::uint64_t ab, std::uint64_t bb, std::uint64_t cb)
{
    return soft_fma_general(std::bit_cast<double>(ab), std::bit_cast<double>(bb), std::bit_cast<double>(cb));
}

// The integer paths: a*b + c rounded once for normal a and b, a normal or zero c, and a
// result of at least about 2^-962 (every operand and result of the kernel's steps);
// anything else goes to soft_fma_general.
//
// The exact product comes from one 64x64 -> 128-bit multiply, its leading bit at 123 or
// 124 (bit 0 of this frame weighs 2^(product_exponent - 19)).  The exponents alone (c's
// last bit `gap` places above the product's) choose the shape, none of which compares
// magnitudes:
//   gap -8 to 54, or c = 0 (the product ahead, or the two close): c, its leading bit at
//       62 of a signed word, negative when the signs differ, moved into the product's
//       frame exactly by one arithmetic and one logical shift of that word (its last
//       bit at 11 to 73 there, its leading bit at 125 at most, so that the signed sum
//       cannot overflow); the sum's high word, any bit of the low word folded into its
//       bit 0.  Where that word is below 2^54 in magnitude (cancellation: only when c is
//       within a few places of the product), the sum is normalised out of line instead;
//   c ahead (gap >= 55, the kernel's Horner steps): c's leading bit at 61 of one 64-bit
//       word, the product's high word shifted in below it with its leading bit at 59 at
//       most, every lost bit folded in (known from the significands' trailing zeros);
//   c far below (gap < -8), out of line: c shifted right into the product's frame, the
//       bits it loses folded into bit 0.
// The operand not shifted right has at least nine zero bits at the bottom, so the folded
// bit makes the result a signed 64-bit integer m of at least 55 bits, the exact value
// (scaled) rounded to odd at bit 0 (for a negative m, floor with its bit 0 set: the odd
// one of the two neighbours), two or more bits below the result's last place: rounding m
// to 53 bits in any mode gives the correctly rounded a*b + c.  One conversion of m to
// binary64 does that rounding, in the caller's mode, and raises inexact exactly when it
// rounds; the multiplication by a power of two after it is exact, or overflows as the
// fused operation does (the rounded value past the largest finite one).  No division,
// no loop, no branch on the rounding.

// What the shapes read from the operands: a*b = product * 2^(product_exponent - 19)
// exactly, product in [2^123, 2^125); c = addend * 2^(c_field - 1075); gap, 0 for a zero
// c (which then adds nothing in the first shape).
struct IntegerOperands {
    std::uint64_t a_significand, b_significand, addend;
    U128 product;
    int product_exponent, c_field, gap;
    bool product_negative, c_negative;
};

[[gnu::always_inline]] inline IntegerOperands integer_operands(std::uint64_t ab, std::uint64_t bb, std::uint64_t cb)
{
    constexpr std::uint64_t implicit_bit = std::uint64_t{1} << 52, fraction_mask = implicit_bit - 1;
    IntegerOperands o;
    o.a_significand = (ab & fraction_mask) | implicit_bit;
    o.b_significand = (bb & fraction_mask) | implicit_bit;
    o.product = multiply(o.a_significand << 10, o.b_significand << 9);
    o.product_exponent = static_cast<int>((ab >> 52) & 0x7FF) + static_cast<int>((bb >> 52) & 0x7FF) - 2 * 1075;
    o.c_field = static_cast<int>((cb >> 52) & 0x7FF);
    const bool c_zero = (cb << 1) == 0;
    o.addend = c_zero ? 0 : (cb & fraction_mask) | implicit_bit;
    o.gap = c_zero ? 0 : o.c_field - 1075 - o.product_exponent;
    o.product_negative = ((ab ^ bb) & sign_bit) != 0;
    o.c_negative = (cb & sign_bit) != 0;
    return o;
}

// The signed, rounded-to-odd sum converted to binary64 (the one rounding) and scaled
// exactly by a normal power of two.
[[gnu::always_inline]] inline double rounded_and_scaled(std::int64_t sum, int scale_field)
{
    return rounded_to_double(sum) * std::bit_cast<double>(static_cast<std::uint64_t>(scale_field) << 52);
}

inline std::int64_t with_sign(std::int64_t v, bool negative)
{
    const std::int64_t mask = -static_cast<std::int64_t>(negative);
    return (v ^ mask) - mask;
}

// The high word of a 128-bit sum, signed, with any bit of the low word folded into its
// bit 0: the sum rounded to odd at 2^64.
inline std::int64_t folded_high(U128 sum) { return static_cast<std::int64_t>(high(sum) | (low(sum) != 0 ? 1 : 0)); }

// The shapes the main path hands over: c far below the product (gap < -8), and the
// first shape's cancellation (c within a few places of the product), normalised.
[[gnu::noinline]] inline double by_integers_far_or_cancelling(std::uint64_t ab, std::uint64_t bb, std::uint64_t cb)
{
    const IntegerOperands o = integer_operands(ab, bb, cb);
    const bool opposite = o.product_negative != o.c_negative;
    const int scale_field = o.product_exponent + 45 + 1023;
    if (o.gap < -8) {
        const int n = o.gap + 19;  // c's last bit in the product's frame, below 11
        const U128 q = n >= 0    ? from_low(o.addend << n)
                       : n > -64 ? from_low((o.addend >> -n) | ((o.addend << (64 + n)) != 0 ? 1 : 0))
                                 : from_low(o.addend != 0 ? 1 : 0);
        const U128 sum = add(o.product, negate_if(q, opposite));  // in (2^123 - 2^64, 2^125 + 2^64)
        if (!normal_field(scale_field)) [[unlikely]]
            return general_from_bits(ab, bb, cb);
        return rounded_and_scaled(with_sign(folded_high(sum), o.product_negative), scale_field);
    }
    // Gap -8 to 54 with the first shape's word below 2^54: the same exact sum, its
    // magnitude normalised by one count of leading zeros.
    const U128 sum0 = add(o.product, negate_if(shift_left(from_low(o.addend), o.gap + 19), opposite));
    const bool flip = (high(sum0) & sign_bit) != 0;  // c - a*b > 0
    const U128 sum = negate_if(sum0, flip);
    const std::uint64_t sum_high = high(sum), sum_low = low(sum);
    if (sum_high == 0) [[unlikely]]
        return general_from_bits(ab, bb, cb);  // deep cancellation, or exact (the zero's sign depends on the mode)
    const int zeros = std::countl_zero(sum_high);  // >= 2: the sum is below 2^126
    const std::uint64_t top = (sum_high << zeros) | (sum_low >> (64 - zeros)), lower = sum_low << zeros;
    const std::uint64_t magnitude = (top >> 2) | (((top & 3) | lower) != 0 ? 1 : 0);
    const int normalised_scale = scale_field + 2 - zeros;
    if (!normal_field(normalised_scale)) [[unlikely]]
        return general_from_bits(ab, bb, cb);
    return rounded_and_scaled(with_sign(static_cast<std::int64_t>(magnitude), o.product_negative != flip), normalised_scale);
}

// The integer paths on the operands' bits, with the two shapes of random operands and of
// the kernel's here and the others out of line.  Each shape tests its scale, known from
// the exponents, before the multiply, so that nothing after it needs the operands again
// but the rare hand-over (fewer registers held across it).  A scale test only chooses
// the path: one made stricter (the normal range's bottom one binade higher, say) hands
// more operands to soft_fma_general, which gives every result and flag the same, so no
// input can tell; a looser one scales by a non-normal power and does show.  The exponent
// fields come with the bits: soft_fma's plain-sum test has them already.
[[gnu::noinline]] inline double by_integers(std::uint64_t ab, std::uint64_t bb, std::uint64_t cb, int a_field, int b_field,
                                            int c_field)
{
    const bool c_zero = (cb << 1) == 0;
    if (!(normal_field(a_field) && normal_field(b_field) && (normal_field(c_field) || c_zero))) [[unlikely]]
        return general_from_bits(ab, bb, cb);
    const int product_exponent = a_field + b_field - 2 * 1075;
    const int gap = c_zero ? 0 : c_field - 1075 - product_exponent;  // as integer_operands has it

    if (static_cast<unsigned>(gap + 8) <= 62u) {
        const int scale_field = product_exponent + 45 + 1023;
        if (!normal_field(scale_field)) [[unlikely]]
            return general_from_bits(ab, bb, cb);
        const IntegerOperands o = integer_operands(ab, bb, cb);
        const int k = gap + 9;  // 1 to 63
        const std::int64_t signed_addend = with_sign(static_cast<std::int64_t>(o.addend << 10), o.product_negative != o.c_negative);
        const U128 q = make(static_cast<std::uint64_t>(signed_addend >> (64 - k)), static_cast<std::uint64_t>(signed_addend) << k);
        const std::int64_t sum = folded_high(add(o.product, q));  // |sum| below 2^62
        if (static_cast<std::uint64_t>(sum + (std::int64_t{1} << 54)) < (std::uint64_t{1} << 55)) [[unlikely]]
            return by_integers_far_or_cancelling(ab, bb, cb);
        return rounded_and_scaled(with_sign(sum, o.product_negative), scale_field);
    }
    if (gap >= 55) {
        // c ahead: the sticky bit comes from the significands' trailing zeros, in parallel
        // with the multiply (the product's lowest set bit is at 19 + both counts).
        const int scale_field = c_field - 1075 - 9 + 1023;  // |sum| in (2^60, 2^62 + 2^60)
        if (!normal_field(scale_field)) [[unlikely]]
            return general_from_bits(ab, bb, cb);
        const IntegerOperands o = integer_operands(ab, bb, cb);
        const int n = gap - 54;  // >= 1: the product's leading bit lands at 59 at most
        // (The product's bits below 64 + n are lost.  Where its lowest set bit is at 64 + n
        // itself, p's bit 0 is that bit, already set, so <= here would give the same p:
        // only the other side of the cut, a lost bit at 63 + n not counted, can show.)
        const bool lost = std::countr_zero(o.a_significand) + std::countr_zero(o.b_significand) + 19 < 64 + n;
        const std::uint64_t p = (n < 64 ? high(o.product) >> n : 0) | (lost ? 1 : 0);
        // Both signs applied before the sum, which then has c's sign.
        return rounded_and_scaled(with_sign(static_cast<std::int64_t>(o.addend << 9), o.c_negative) +
                                      with_sign(static_cast<std::int64_t>(p), o.product_negative),
                                  scale_field);
    }
    return by_integers_far_or_cancelling(ab, bb, cb);
}

}  // namespace soft_fma_internal

// a*b + c rounded once by integer arithmetic: soft_fma without its plain-sum path.
[[gnu::noinline]] inline double soft_fma_by_integers(double a, double b, double c)
{
    using namespace soft_fma_internal;
    return by_integers(std::bit_cast<std::uint64_t>(a), std::bit_cast<std::uint64_t>(b), std::bit_cast<std::uint64_t>(c),
                       exponent_field(a), exponent_field(b), exponent_field(c));
}

// a*b + c rounded once; see the top of this file for the flags and the NaN rules.  The
// plain-sum path first (operands like the kernel's Horner steps), then the integer paths.
// Not inlined: the kernel calls it where its own plain operations do not settle a step,
// and the calls are what one counts.
[[gnu::noinline]] inline double soft_fma(double a, double b, double c)
{
    using namespace soft_fma_internal;
    // The window alone first, as a branch of its own: random operands mostly fail it, and
    // then skip the other tests.  (Inside the kernel the tests stay one branch.)
    if (plain_sum_window(exponent_field(a), exponent_field(b), exponent_field(c))) [[likely]] {
        double plain_sum;
        if (fused_by_plain_sum(a, b, c, plain_sum)) [[likely]]
            return plain_sum;
    }
    return by_integers(std::bit_cast<std::uint64_t>(a), std::bit_cast<std::uint64_t>(b), std::bit_cast<std::uint64_t>(c),
                       exponent_field(a), exponent_field(b), exponent_field(c));
}

// a*b - c rounded once, as the target's fused multiply-subtract gives it, which differs
// from soft_fma(a, b, -c) in one respect: the sign of a NaN c.  x86's vfmsub returns a NaN
// operand as it came (quieted), so a NaN c keeps its sign; Arm's instructions negate c
// before the fused step (FPNeg flips a NaN's sign too), as -c does.  Every other operand
// gives soft_fma(a, b, -c), flags included.
[[gnu::noinline]] inline double soft_fms(double a, double b, double c)
{
    using namespace soft_fma_internal;
    if (!arm_nan_rules && is_nan_bits(std::bit_cast<std::uint64_t>(c))) [[unlikely]]
        return nan_operand(a, b, c);  // the first NaN of a, b, c, quieted; invalid if one signals
    return soft_fma(a, b, -c);
}

}  // namespace expd_detail
