// The lane loop, written once for every SIMD vocabulary: the domain test, the block loop
// over an array, and the cold scalar patch.
//
// Lanes<N> is a vocabulary over N interleaved blocks (lanes_avx2.h, lanes_neon.h): the
// steps' operations (exp_steps.h) and
//   width                        elements in N blocks
//   load, store, zero            N blocks from and to memory; all lanes zero
//   load_partial, store_partial  one block of count < width elements (Lanes<1> only);
//                                the missing lanes are copies of the first element
//   Mask, magnitude_above, bits_above, either, none
//                                integer comparisons of bit patterns, per lane
//
// Flags and errno.  Every element gives the bits, the exception flags and the errno of the
// scalar call __exp__D(x[i], tail[i]):
//   - the domain test compares bit patterns as integers, so it raises nothing, whatever
//     the lanes hold (signalling NaNs included);
//   - a block whose lanes are all in the vector domain (exp_lanes.h) runs the steps: each
//     lane does the scalar call's operations on the scalar call's values, so it raises the
//     same flags, and the domain excludes every result that would set errno;
//   - a block with any lane outside the domain runs no vector arithmetic: each of its
//     elements is a scalar call (the cold patch), flags and errno its own;
//   - a partial block at the end of an array fills its missing lanes with copies of its
//     first element: they repeat that element's operations and raise nothing it does not.
// So the flags of a call are the union of the scalar calls' flags, and errno is set where
// and as a scalar call sets it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "exp_constants.h"
#include "exp_lanes.h"
#include "exp_steps.h"
#include "expd.h"

namespace expd_detail {
namespace {  // included only by the lanes files, each compiled for its own instruction set

// Lanes outside the vector domain: |x| above -vector_x_low (NaN and infinities
// included, whose magnitudes are the largest bit patterns), x above vector_x_high (a
// negative x never is, as signed integers), and |tail| above vector_tail_max (NaN too).
static_assert(-vector_x_low >= vector_x_high && vector_x_high > 0.0, "the test below assumes this shape");
template <class L, bool with_tail>
[[gnu::always_inline]] inline typename L::Mask exp_outside_domain(typename L::Vec x, typename L::Vec tail)
{
    auto outside = L::either(L::magnitude_above(x, to_bits(-vector_x_low)), L::bits_above(x, to_bits(vector_x_high)));
    if constexpr (with_tail)
        outside = L::either(outside, L::magnitude_above(tail, to_bits(vector_tail_max)));
    return outside;
}

// The scalar routine for count elements.  Element by element, each read before its result
// is written: result may be x or tail.
[[gnu::always_inline]] inline void exp_scalar_patch(std::size_t count, const double* x, const double* tail,
                                                    double* result)
{
    for (std::size_t j = 0; j < count; ++j)
        result[j] = __exp__D(x[j], tail ? tail[j] : 0.0);
}

// One block of count <= width elements: the steps if every lane is in the domain, else
// the scalar routine for each element.
template <template <int> class Lanes, bool with_tail>
[[gnu::always_inline]] inline void exp_block(std::size_t count, const double* x, const double* tail, double* result)
{
    using L = Lanes<1>;
    const bool whole = count == L::width;
    const typename L::Vec vx = whole ? L::load(x) : L::load_partial(x, count);
    typename L::Vec vt = L::zero();
    if constexpr (with_tail)
        vt = whole ? L::load(tail) : L::load_partial(tail, count);
    if (L::none(exp_outside_domain<L, with_tail>(vx, vt))) [[likely]] {
        const typename L::Vec r = exp_steps<L>(vx, vt);
        if (whole)
            L::store(result, r);
        else
            L::store_partial(result, r, count);
    } else {
        exp_scalar_patch(count, x, tail, result);
    }
}

// blocks whole blocks, each on its own: for a round with a lane outside the domain.
template <template <int> class Lanes, bool with_tail>
[[gnu::noinline, gnu::cold]] void exp_blocks_one_by_one(int blocks, const double* x, const double* tail,
                                                        double* result)
{
    constexpr std::size_t w = Lanes<1>::width;
    for (int b = 0; b < blocks; ++b)
        exp_block<Lanes, with_tail>(w, x + b * w, with_tail ? tail + b * w : nullptr, result + b * w);
}

// Rounds of N blocks, then single blocks, then a partial block.  All inputs of a round are
// loaded before its results are stored, since result may be x or tail.
template <template <int> class Lanes, int N, bool with_tail>
[[gnu::always_inline]] inline void exp_array_lanes(std::size_t n, const double* x, const double* tail, double* result)
{
    using L = Lanes<N>;
    std::size_t i = 0;
    for (; i + L::width <= n; i += L::width) {
        const typename L::Vec vx = L::load(x + i);
        typename L::Vec vt = L::zero();
        if constexpr (with_tail)
            vt = L::load(tail + i);
        if (L::none(exp_outside_domain<L, with_tail>(vx, vt))) [[likely]]
            L::store(result + i, exp_steps<L>(vx, vt));
        else
            exp_blocks_one_by_one<Lanes, with_tail>(N, x + i, with_tail ? tail + i : nullptr, result + i);
    }
    constexpr std::size_t w = Lanes<1>::width;
    for (; i < n; i += w)
        exp_block<Lanes, with_tail>(n - i < w ? n - i : w, x + i, with_tail ? tail + i : nullptr, result + i);
}

// A vector-ABI call: N blocks in registers.
template <template <int> class Lanes, int N>
[[gnu::always_inline]] inline typename Lanes<N>::Vec exp_lanes(typename Lanes<N>::Vec x, typename Lanes<N>::Vec tail)
{
    using L = Lanes<N>;
    if (L::none(exp_outside_domain<L, true>(x, tail))) [[likely]]
        return exp_steps<L>(x, tail);
    double xs[L::width], ts[L::width], rs[L::width];
    L::store(xs, x);
    L::store(ts, tail);
    exp_blocks_one_by_one<Lanes, true>(N, xs, ts, rs);
    return L::load(rs);
}

}  // namespace
}  // namespace expd_detail
