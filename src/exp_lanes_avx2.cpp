// __exp__D on AVX2 lanes: the array loop and the lanes of the vector variants.
//
// The steps (exp_steps.h) and the lane loop (exp_lanes_loop.h) over the AVX2 vocabulary
// (lanes_avx2.h).  This file alone is compiled with -mavx2 -mfma; everything in it runs
// only after the load-time choice (exp_array.cpp) or a vector-ABI call (exp_variants_x86.cpp)
// has established that the CPU has AVX2 and FMA.  It defines no symbol that another file
// defines too: the vocabulary lives in an anonymous namespace, and with it every
// instantiation of the shared templates.
#include "expd.h"

#if defined(__x86_64__) || defined(__i386__)

#include "exp_lanes.h"
#include "exp_lanes_loop.h"
#include "lanes_avx2.h"

namespace expd_detail {

// Arrays go through tiles of 16 single blocks (64 elements), four tiles in flight in the
// pipeline of exp_lanes_loop.h: 12 KiB of intermediates on the stack, in L1.  Single
// blocks per group: with groups of two or more blocks GCC 12 copies the intermediates
// through general registers.  Fewer or more groups per tile were slower (8: about 5 %,
// 32: about 20 %, on Zen 3).
#ifndef EXPD_TILE_BLOCKS
#define EXPD_TILE_BLOCKS 1
#endif
#ifndef EXPD_TILE_GROUPS
#define EXPD_TILE_GROUPS 16
#endif

// The tile ring over the register loop's vocabulary and test (normal results, one
// product for the scaling), and the tile ring with the general scaling, kept for the
// benchmark's comparison: 3.1 against 3.4 cycles per element on Zen 3.
[[gnu::target("avx2,fma")]] void exp_array_avx2_tiles(std::size_t n, const double* x, const double* tail,
                                                     double* result)
{
    if (tail)
        exp_array_tiles<Avx2Lanes, EXPD_TILE_BLOCKS, EXPD_TILE_GROUPS, true, true>(n, x, tail, result);
    else
        exp_array_tiles<Avx2Lanes, EXPD_TILE_BLOCKS, EXPD_TILE_GROUPS, false, true>(n, x, nullptr, result);
}

[[gnu::target("avx2,fma")]] void exp_array_avx2_tiles_general(std::size_t n, const double* x, const double* tail,
                                                             double* result)
{
    if (tail)
        exp_array_tiles<Avx2Lanes, EXPD_TILE_BLOCKS, EXPD_TILE_GROUPS, true>(n, x, tail, result);
    else
        exp_array_tiles<Avx2Lanes, EXPD_TILE_BLOCKS, EXPD_TILE_GROUPS, false>(n, x, nullptr, result);
}

// The register loop: rounds of EXPD_REGISTER_BLOCKS blocks, 6 the fastest measured on Zen 3
// (3.6 cycles per element against 4.4 with two blocks, the most that sixteen registers
// hold without spilling), or N for the benchmark.
#ifndef EXPD_REGISTER_BLOCKS
#define EXPD_REGISTER_BLOCKS 6
#endif

template <int N>
[[gnu::target("avx2,fma")]] void exp_array_avx2_registers_n(std::size_t n, const double* x, const double* tail,
                                                         double* result)
{
    if (tail)
        exp_array_registers<Avx2Lanes, N, true>(n, x, tail, result);
    else
        exp_array_registers<Avx2Lanes, N, false>(n, x, nullptr, result);
}
template void exp_array_avx2_registers_n<1>(std::size_t, const double*, const double*, double*);
template void exp_array_avx2_registers_n<2>(std::size_t, const double*, const double*, double*);
template void exp_array_avx2_registers_n<3>(std::size_t, const double*, const double*, double*);
template void exp_array_avx2_registers_n<4>(std::size_t, const double*, const double*, double*);
template void exp_array_avx2_registers_n<5>(std::size_t, const double*, const double*, double*);
template void exp_array_avx2_registers_n<6>(std::size_t, const double*, const double*, double*);
template void exp_array_avx2_registers_n<8>(std::size_t, const double*, const double*, double*);

[[gnu::target("avx2,fma")]] void exp_array_avx2_registers(std::size_t n, const double* x, const double* tail,
                                                         double* result)
{
    exp_array_avx2_registers_n<EXPD_REGISTER_BLOCKS>(n, x, tail, result);
}

[[gnu::target("avx2,fma")]] void exp_array_avx2(std::size_t n, const double* x, const double* tail, double* result)
{
    exp_array_avx2_tiles(n, x, tail, result);
}

[[gnu::target("avx2,fma")]] __m256d exp_lanes_avx2(__m256d x, __m256d tail)
{
    return exp_lanes<Avx2Lanes, 1>({x}, {tail}).b[0];
}

}  // namespace expd_detail

#endif  // __x86_64__
