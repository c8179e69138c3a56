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
//   Words, words_none, high_words_max, high_words_at_most
//                                the tests of the register loop and of the tiles
//                                (below): the largest high words of magnitudes, as
//                                integers (only where those loops are used)
//   scale_normal(y, k)           y * 2^k for a normal result and a normal 2^k: one exact
//                                product (the register loop, below)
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
//   - a tile (below) runs the steps in passes only if all its lanes pass a test narrower
//     than the domain, made as integers before any of its arithmetic; a tile that fails
//     it is taken block by block, as above;
//   - a partial block at the end of an array fills its missing lanes with copies of its
//     first element: they repeat that element's operations and raise nothing it does not.
// So the flags of a call are the union of the scalar calls' flags, and errno is set where
// and as a scalar call sets it.
//
// Other stand-in lanes would do as well if in the domain with a normal result (zeros, for
// one): such a lane raises inexact and nothing else, and every element in the domain
// raises inexact (below), so the stand-ins add no flag.  Copies are kept because they
// need no such argument.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>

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

// Every element in the domain raises inexact.  If k = 0, t = x*log2e +- 1/2 lies in
// +-[1/2, 1) and its truncation is inexact; if t is not whole, likewise.  If t is whole,
// x*log2e lies within 2^-42 of a half-integer, so |r| > 0.2 (|tail| <= 1/8) and s = r*r is
// a normal number in (0, 1/4): the first polynomial step fused(s, coef5, coef4) is then
// inexact, since the product's lowest set bit lies at least 3 places below coef5's (s <
// 1/4) and that is below the ulp of a sum in coef4's binade, which the product, under
// 2^-26, cannot leave.  The constants' part of that, checked:
inline constexpr int binade(double v) { return static_cast<int>(to_bits(v) >> 52 & 0x7FF) - 1023; }
inline constexpr int lowest_bit(double v)  // of a normal v
{
    return binade(v) - 52 + std::countr_zero((to_bits(v) & 0xFFFFFFFFFFFFF) | 0x10000000000000);
}
static_assert(lowest_bit(exp_coef5) - 3 < binade(exp_coef4) - 52,
              "the product's lowest set bit lies below the ulp of coef4's binade");
static_assert(0.0 < exp_coef5 && exp_coef5 < 0x1p-24 && binade(exp_coef4) == -20 && -exp_coef4 - 0x1p-26 >= 0x1p-20 &&
                  -exp_coef4 + 0x1p-26 < 0x1p-19,
              "coef5*s, under 2^-26 for s < 1/4, leaves coef4 + coef5*s in coef4's binade");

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

// The register loop's vocabulary: L with the scaling for normal results, for lanes that
// pass the register loop's test below.  Everything else is L's.
template <class L>
struct NormalResults : L {
    [[gnu::always_inline]] static typename L::Vec scale(typename L::Vec y, typename L::Whole k)
    {
        return L::scale_normal(y, k);
    }
};

// The register loop's test, per round of N blocks: the high word of |x| at most that of
// normal_x_max minus one and that of |tail| at most that of vector_tail_max minus one, that
// is |x| < 708 and |tail| < 1/8 (NaN and infinities fail it), as integers (no flag).  There
// |k| <= 1021 (708*log2e + 1/2 < 1022) and e^(x + tail) >= e^-708.125 > 2^-1022: 2^k is
// normal and y * 2^k is a normal double (y in [0.6, 1.7]), so the product is exact and
// raises nothing, as scalb(y, k) is and does.  L::scale_normal forms that one product.
inline constexpr double normal_x_max = 708.0;
static_assert(normal_x_max <= vector_x_high && normal_x_max * log2e + 0.5 < 1022.0 &&
                  -(normal_x_max + vector_tail_max) > -708.39,
              "|k| <= 1021 and normal results below normal_x_max (ln 2^-1022 = -708.396)");

inline constexpr std::uint32_t high_word(double v) { return static_cast<std::uint32_t>(to_bits(v) >> 32); }

template <class L, bool with_tail>
[[gnu::always_inline]] inline bool exp_normal_results(typename L::Vec x, typename L::Vec tail)
{
    constexpr std::uint32_t x_max = high_word(normal_x_max) - 1, tail_max = high_word(vector_tail_max) - 1;
    if constexpr (with_tail)
        return L::high_words_at_most(L::high_words_max(L::words_none(), x, tail), x_max, tail_max);
    else
        return L::high_words_at_most(L::high_words_max(L::words_none(), x, x), x_max, x_max);
}

// The register loop: rounds of N blocks, each block's whole chain of steps in registers
// (one load of x, one of the tail, one store of the result per element); the N blocks'
// chains interleave (each operation on all N blocks before the next).  A round that fails
// the test above is answered block by block with the full domain test (exp_block: the
// steps with the general scaling, or the scalar routine).  Then single blocks and a
// partial block, likewise.  All inputs of a round are loaded before its results are
// stored: result may be x or tail.
template <template <int> class Lanes, int N, bool with_tail>
[[gnu::always_inline]] inline void exp_array_registers(std::size_t n, const double* x, const double* tail,
                                                       double* result)
{
    using L = Lanes<N>;
    std::size_t i = 0;
    while (i + L::width <= n) {
        // The hot loop holds no call, so that the constants stay in registers across
        // rounds (a call clobbers every vector register).
        for (; i + L::width <= n; i += L::width) {
            const typename L::Vec vx = L::load(x + i);
            typename L::Vec vt = L::zero();
            if constexpr (with_tail)
                vt = L::load(tail + i);
            if (!exp_normal_results<L, with_tail>(vx, vt)) [[unlikely]]
                break;
            L::store(result + i, exp_steps<NormalResults<L>>(vx, vt));
        }
        if (i + L::width > n)
            break;
        exp_blocks_one_by_one<Lanes, with_tail>(N, x + i, with_tail ? tail + i : nullptr, result + i);
        i += L::width;
    }
    constexpr std::size_t w = Lanes<1>::width;
    for (; i < n; i += w)
        exp_block<Lanes, with_tail>(n - i < w ? n - i : w, x + i, with_tail ? tail + i : nullptr, result + i);
}

// Tiles of G groups of Lanes<N>, their steps in four passes software-pipelined across
// tiles: in one loop body, group by group, the reduction of tile i + 3 (exp_reduce), the
// polynomial of tile i + 2 (exp_rational), the quotient of tile i + 1 (exp_quotient) and
// the reconstruction of tile i (exp_reconstruct).  Each pass alone is bound by a different
// unit, and the dependency chain of a group within a pass is short; side by side, the four
// keep the units busy together.  A tile's intermediates wait in its slot of a ring of
// four, in L1.
template <class L, int G>
struct ExpTile {
    Reduction<L> red[G];
    typename L::Vec q[G], w[G];
};

// The tiles' test, narrower than the vector domain and cheaper: the high word of |x| at
// most that of tile_x_high minus one, and that of |tail| at most that of vector_tail_max
// minus one, that is |x| < tile_x_high and |tail| < vector_tail_max (NaN and infinities
// fail it).  It takes the largest high word over the tile (L::high_words_max) and compares
// once.  A tile that fails it is answered block by block, with the full domain test.
// tile_x_high is vector_x_high, or normal_x_max over the register loop's vocabulary
// (NormalResults), whose test the tiles' test then is.
template <class L>
inline constexpr double tile_x_high = vector_x_high;
template <class L>
inline constexpr double tile_x_high<NormalResults<L>> = normal_x_max;

template <class L, int G, bool with_tail>
[[gnu::always_inline]] inline bool exp_tile_in_domain(const double* x, const double* tail)
{
    constexpr std::uint32_t x_max = high_word(tile_x_high<L>) - 1, tail_max = high_word(vector_tail_max) - 1;
    auto words = L::words_none();
    if constexpr (with_tail) {
        for (int g = 0; g < G; ++g)
            words = L::high_words_max(words, L::load(x + g * L::width), L::load(tail + g * L::width));
        return L::high_words_at_most(words, x_max, tail_max);
    } else {
        static_assert(G % 2 == 0, "the test pairs the blocks of a tile");
        for (int g = 0; g < G; g += 2)
            words = L::high_words_max(words, L::load(x + g * L::width), L::load(x + (g + 1) * L::width));
        return L::high_words_at_most(words, x_max, x_max);
    }
}

// One loop body over the groups of four tiles: the reduction of the tile at x (into a),
// the polynomial of b, the quotient of c, the reconstruction of d (into result); each
// pass only where its flag is set.
template <class L, int G, bool with_tail, bool reduce, bool rational, bool quotient, bool reconstruct,
          bool probe = false>
[[gnu::always_inline]] inline bool exp_tile_passes(const double* x, const double* tail, ExpTile<L, G>& a,
                                                   ExpTile<L, G>& b, ExpTile<L, G>& c, ExpTile<L, G>& d,
                                                   double* result)
{
    constexpr std::size_t tile = G * L::width;
    constexpr std::uint32_t x_max = high_word(tile_x_high<L>) - 1, tail_max = high_word(vector_tail_max) - 1;
    auto words = L::words_none();
    for (int g = 0; g < G; ++g) {
        if constexpr (probe) {  // the tiles' test of the following tile
            const double* const ahead = x + tile + g * L::width;
            if constexpr (with_tail)
                words = L::high_words_max(words, L::load(ahead), L::load(tail + tile + g * L::width));
            else if (g % 2 == 0)
                words = L::high_words_max(words, L::load(ahead), L::load(ahead + L::width));
        }
        if constexpr (reduce) {
            typename L::Vec vt = L::zero();
            if constexpr (with_tail)
                vt = L::load(tail + g * L::width);
            exp_reduce_into<L>(a.red[g], L::load(x + g * L::width), vt);
        }
        if constexpr (rational)
            b.q[g] = exp_rational<L>(b.red[g].r);
        if constexpr (quotient)
            c.w[g] = exp_quotient<L>(c.red[g].r, c.q[g]);
        if constexpr (reconstruct)
            L::store(result + g * L::width, exp_reconstruct<L>(d.red[g], d.w[g]));
    }
    return probe && L::high_words_at_most(words, x_max, with_tail ? tail_max : x_max);
}

// Whole tiles through the pipeline.  A tile with a lane outside the domain (and the end of
// the array) drains it; such a tile is then answered block by block.  Then single blocks
// and a partial block.  A tile's inputs are read by its reduction, before any of its
// results is written: result may be x or tail.
template <template <int> class Lanes, int N, int G, bool with_tail, bool normal_results = false>
[[gnu::always_inline]] inline void exp_array_tiles(std::size_t n, const double* x, const double* tail, double* result)
{
    using L = std::conditional_t<normal_results, NormalResults<Lanes<N>>, Lanes<N>>;
    using Tile = ExpTile<L, G>;
    constexpr std::size_t tile = G * L::width;
    alignas(64) Tile slots[4];
    Tile* a = &slots[0];  // reduced next
    Tile* b = &slots[1];  // reduced: its polynomial next
    Tile* c = &slots[2];  // its quotient next
    Tile* d = &slots[3];  // its reconstruction next
    bool in_b = false, in_c = false, in_d = false;  // which slots hold a tile
    std::size_t i = 0;    // the next tile to reduce
    std::size_t out = 0;  // the tile in d
    const auto t = [&](std::size_t at) { return with_tail ? tail + at : nullptr; };
    bool tested = false, passed = false;  // the next tile's test, made by the last loop body
    for (;;) {
        const bool more = n - i >= tile;
        const bool next = more && (tested ? passed : exp_tile_in_domain<L, G, with_tail>(x + i, t(i)));
        tested = false;
        if (next && in_b && in_c && in_d) [[likely]] {
            // The body also tests the tile after this one, if there is one.
            if (n - i >= 2 * tile) [[likely]] {
                passed = exp_tile_passes<L, G, with_tail, true, true, true, true, true>(x + i, t(i), *a, *b, *c, *d,
                                                                                        result + out);
                tested = true;
            } else {
                exp_tile_passes<L, G, with_tail, true, true, true, true>(x + i, t(i), *a, *b, *c, *d, result + out);
            }
        } else {
            if (!next && !in_b && !in_c && !in_d) {
                if (!more)
                    break;
                exp_blocks_one_by_one<Lanes, with_tail>(tile / Lanes<1>::width, x + i, t(i), result + i);
                i += tile;
                out = i;
                continue;
            }
            // Filling or draining the pipeline: the passes one after the other.
            if (next)
                exp_tile_passes<L, G, with_tail, true, false, false, false>(x + i, t(i), *a, *b, *c, *d, result);
            if (in_b)
                exp_tile_passes<L, G, with_tail, false, true, false, false>(x, tail, *a, *b, *c, *d, result);
            if (in_c)
                exp_tile_passes<L, G, with_tail, false, false, true, false>(x, tail, *a, *b, *c, *d, result);
            if (in_d)
                exp_tile_passes<L, G, with_tail, false, false, false, true>(x, tail, *a, *b, *c, *d, result + out);
        }
        if (in_d)
            out += tile;
        Tile* const free = d;
        d = c;
        c = b;
        b = a;
        a = free;
        in_d = in_c;
        in_c = in_b;
        in_b = next;
        if (next)
            i += tile;
    }
    exp_array_lanes<Lanes, 1, with_tail>(n - i, x + i, t(i), result + i);
}

// A vector-ABI call: N blocks in registers.
template <template <int> class Lanes, int N>
[[gnu::always_inline]] inline typename Lanes<N>::Vec exp_lanes(typename Lanes<N>::Vec x, typename Lanes<N>::Vec tail)
{
    using L = Lanes<N>;
    if constexpr (requires { &L::scale_normal; }) {
        if (exp_normal_results<L, true>(x, tail)) [[likely]]
            return exp_steps<NormalResults<L>>(x, tail);
    }
    if (L::none(exp_outside_domain<L, true>(x, tail)))
        return exp_steps<L>(x, tail);
    double xs[L::width], ts[L::width], rs[L::width];
    L::store(xs, x);
    L::store(ts, tail);
    exp_blocks_one_by_one<Lanes, true>(N, xs, ts, rs);
    return L::load(rs);
}

}  // namespace
}  // namespace expd_detail
