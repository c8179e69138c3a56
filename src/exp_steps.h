// The steps of e^(x + tail), written once for every lane width.
//
// Method: k = nearest integer to x/ln2 (from x alone); r = (x - k*ln2_head) - (k*ln2_tail - tail)
// with ln2 split in a 32-bit head and a tail; e^r ~ 1 + r + r*q/(2 - q) with
// q = r - r^2*P(r^2), P of degree 4; result = 2^k * e^r, the only rounding of the scale.
// Accuracy: proved bounds per tail class in exp_error_bounds.h (proof/): within 1 ulp up
// to |tail| <= 3/256, 1.193 ulp at 1/32; not correctly rounded (x = 1 gives one ulp above
// the nearest double to e).
//
// The steps are a template over a vocabulary of lane operations (lanes_scalar.h: one
// double; lanes_avx2.h: N interleaved __m256d; lanes_neon.h: N interleaved float64x2_t).
// Every operation of a vocabulary is one IEEE operation rounded once, one instruction
// where the target has it, applied to every lane: each lane therefore computes exactly
// what the scalar routine computes, in the written order.  A vocabulary over N blocks
// applies each operation to all its blocks before the next, so that the blocks' long
// dependency chains interleave in the instruction stream.
//
// The steps come in four pieces, in their order: exp_reduce (k and r), exp_rational (q),
// exp_quotient (w) and exp_reconstruct (y and the scaling).  exp_steps chains them; the
// AVX2 array loop runs them as four passes over tiles of an array (exp_lanes_loop.h).
//
// A vocabulary L provides
//   Vec                     the lanes (one or more binary64 values)
//   Whole                   k as the vocabulary holds whole numbers (an integer or a double)
//   constant(c)             c in every lane
//   half_with_sign_of(x)    +1/2 or -1/2 with the sign bit of x (-0 gives -1/2)
//   fused(a, b, c)          a*b + c rounded once
//   fused_sub(a, b, c)      a*b - c rounded once
//   mul, sub, add, div      one rounded operation each
//   truncate(t)             t truncated toward zero, with the inexact flag of the
//                           conversion to a 32-bit integer (|t| < 2^11 on the main path)
//   to_double(k)            k as a binary64 value (exact)
//   scale(y, k)             y * 2^k rounded once, as scalb(y, k) gives it
// and may provide
//   fused_for_truncation(x, log2e, half)
//                           a value that truncates to the whole number fused(x, log2e,
//                           half) truncates to, with the same flags (the scalar
//                           vocabulary over the software fma: it avoids a call)
//   k_ln2_tail_minus(k, tail)
//                           fused_sub(k, ln2_tail, tail) by other means, for a whole k
//                           with |k| <= 1084 (the same vocabulary)
//
// The build compiles these files with -ffp-contract=off -fno-fast-math -frounding-math,
// so that the compiler neither fuses nor reorders anything; the fused steps are explicit.
// Every function here is force-inlined into the compiled version that instantiates it.
// This header holds templates and constants only: a translation unit compiled for another
// instruction set (exp_lanes_avx2.cpp) can include it without emitting any shared symbol.
#pragma once

#include <cfloat>
#include <limits>

#include "exp_constants.h"

static_assert(std::numeric_limits<double>::is_iec559, "binary64 arithmetic required");
static_assert(FLT_EVAL_METHOD == 0, "excess precision (x87) would double-round: build with SSE2 math");
#if defined(__FAST_MATH__) || (defined(__FINITE_MATH_ONLY__) && __FINITE_MATH_ONLY__)
#error "the exponential kernel must be compiled without fast-math"
#endif
#if defined(__clang__)
#pragma STDC FP_CONTRACT OFF
#endif

namespace expd_detail {

// fused(a, b, c) where only its truncation is used: the vocabulary's
// fused_for_truncation where it has one.
template <class L>
[[gnu::always_inline]] inline typename L::Vec fused_for_truncation(typename L::Vec a, typename L::Vec b, typename L::Vec c)
{
    if constexpr (requires { L::fused_for_truncation(a, b, c); })
        return L::fused_for_truncation(a, b, c);
    else
        return L::fused(a, b, c);
}

// k*ln2_tail - tail rounded once: the vocabulary's k_ln2_tail_minus where it has one.
template <class L>
[[gnu::always_inline]] inline typename L::Vec k_ln2_tail_minus(typename L::Vec k, typename L::Vec tail)
{
    if constexpr (requires { L::k_ln2_tail_minus(k, tail); })
        return L::k_ln2_tail_minus(k, tail);
    else
        return L::fused_sub(k, L::constant(ln2_tail), tail);
}

// The reduced argument: k and the pieces of r = r_head - r_low.
template <class L>
struct Reduction {
    typename L::Whole k;
    typename L::Vec r_head, r_low, r;
};

// k = x*log2e rounded to nearest, ties away from zero, and the two-piece reduction, into
// out.  (The tile loop writes it straight into its tile: a Reduction of 512-bit vectors
// returned by value is larger than GCC 12 breaks up into registers, and it kept a copy
// of it on the stack, one dead store per member.)
template <class L>
[[gnu::always_inline]] inline void exp_reduce_into(Reduction<L>& out, typename L::Vec x, typename L::Vec tail)
{
    using V = typename L::Vec;
    // Add +-1/2 in one fused step, then truncate toward zero.
    const V half = L::half_with_sign_of(x);
    const V t = fused_for_truncation<L>(x, L::constant(log2e), half);
    const typename L::Whole k_whole = L::truncate(t);
    const V k = L::to_double(k_whole);  // exact: |k| <= 1084

    // |k| < 2^11 and ln2_head has 32 significant bits: k*ln2_head is exact, and so is
    // the subtraction (the cancellation keeps it representable).
    const V r_head = L::sub(x, L::mul(k, L::constant(ln2_head)));
    const V r_low = k_ln2_tail_minus<L>(k, tail);  // k*ln2_tail - tail, one rounding
    out.k = k_whole;
    out.r_head = r_head;
    out.r_low = r_low;
    out.r = L::sub(r_head, r_low);
}

template <class L>
[[gnu::always_inline]] inline Reduction<L> exp_reduce(typename L::Vec x, typename L::Vec tail)
{
    Reduction<L> red;
    exp_reduce_into<L>(red, x, tail);
    return red;
}

// q = r - r^2*P(r^2), the rational form's numerator piece (e^r ~ 1 + r + r*q/(2 - q)).
template <class L>
[[gnu::always_inline]] inline typename L::Vec exp_rational(typename L::Vec r)
{
    using V = typename L::Vec;
    const V s = L::mul(r, r);
    const V poly = L::fused(
        L::fused(L::fused(L::fused(s, L::constant(exp_coef5), L::constant(exp_coef4)), s, L::constant(exp_coef3)), s,
                 L::constant(exp_coef2)),
        s, L::constant(exp_coef1));
    const V poly_s = L::mul(poly, s);  // rounded on its own: must not fuse with the next line
    const V q = L::sub(r, poly_s);
    return q;
}

// w = r*q/(2 - q), the rational form's small part.
template <class L>
[[gnu::always_inline]] inline typename L::Vec exp_quotient(typename L::Vec r, typename L::Vec q)
{
    using V = typename L::Vec;
    const V w = L::div(L::mul(r, q), L::sub(L::constant(2.0), q));
    return w;
}

// e^r = y from w, the pieces combined before 1 joins, and the scaling by 2^k.
template <class L>
[[gnu::always_inline]] inline typename L::Vec exp_reconstruct(const Reduction<L>& red, typename L::Vec w)
{
    using V = typename L::Vec;
    // Combine the small pieces first; 1 joins last.
    const V y = L::add(L::sub(red.r_head, L::sub(red.r_low, w)), L::constant(1.0));
    return L::scale(y, red.k);
}

// The main path: x within the range limits (the caller has sorted out the rest).
template <class L>
[[gnu::always_inline]] inline typename L::Vec exp_steps(typename L::Vec x, typename L::Vec tail)
{
    const Reduction<L> red = exp_reduce<L>(x, tail);
    return exp_reconstruct<L>(red, exp_quotient<L>(red.r, exp_rational<L>(red.r)));
}

}  // namespace expd_detail
