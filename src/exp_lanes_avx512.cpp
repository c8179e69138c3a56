// __exp__D on AVX-512 lanes: the array loop and the lanes of the 8-lane vector variant.
//
// The steps (exp_steps.h) and the lane loop (exp_lanes_loop.h) over the AVX-512
// vocabulary (lanes_avx512.h).  This file alone is compiled with -mavx512f -mavx2 -mfma;
// everything in it runs only after the load-time choice (exp_array.cpp) has established
// AVX-512 with the ZMM state saved, or in a vector-ABI call (exp_variants_x86.cpp), whose
// caller has AVX-512F.  As in exp_lanes_avx2.cpp, every instantiation lives in an
// anonymous namespace: no symbol here is defined by another file.
#include "expd.h"

#if defined(__x86_64__)

#include "exp_lanes.h"
#include "exp_lanes_loop.h"
#include "lanes_avx512.h"

namespace expd_detail {

// Tiles of 8 single blocks (64 elements, as the AVX2 tiles), four tiles in flight:
// 12 KiB of intermediates on the stack, in L1.
#ifndef EXPD_AVX512_TILE_GROUPS
#define EXPD_AVX512_TILE_GROUPS 8
#endif

void exp_array_avx512_tiles(std::size_t n, const double* x, const double* tail, double* result)
{
    if (tail)
        exp_array_tiles<Avx512Lanes, 1, EXPD_AVX512_TILE_GROUPS, true, true>(n, x, tail, result);
    else
        exp_array_tiles<Avx512Lanes, 1, EXPD_AVX512_TILE_GROUPS, false, true>(n, x, nullptr, result);
}

void exp_array_avx512_tiles_general(std::size_t n, const double* x, const double* tail, double* result)
{
    if (tail)
        exp_array_tiles<Avx512Lanes, 1, EXPD_AVX512_TILE_GROUPS, true>(n, x, tail, result);
    else
        exp_array_tiles<Avx512Lanes, 1, EXPD_AVX512_TILE_GROUPS, false>(n, x, nullptr, result);
}

// The register loop: rounds of EXPD_AVX512_REGISTER_BLOCKS blocks (3: the best llvm-mca
// prediction over the Zen 4 and Intel models, docs/performance.md), or N for the benchmark.
#ifndef EXPD_AVX512_REGISTER_BLOCKS
#define EXPD_AVX512_REGISTER_BLOCKS 3
#endif

template <int N>
void exp_array_avx512_registers_n(std::size_t n, const double* x, const double* tail, double* result)
{
    if (tail)
        exp_array_registers<Avx512Lanes, N, true>(n, x, tail, result);
    else
        exp_array_registers<Avx512Lanes, N, false>(n, x, nullptr, result);
}
template void exp_array_avx512_registers_n<1>(std::size_t, const double*, const double*, double*);
template void exp_array_avx512_registers_n<2>(std::size_t, const double*, const double*, double*);
template void exp_array_avx512_registers_n<3>(std::size_t, const double*, const double*, double*);
template void exp_array_avx512_registers_n<4>(std::size_t, const double*, const double*, double*);
template void exp_array_avx512_registers_n<6>(std::size_t, const double*, const double*, double*);
template void exp_array_avx512_registers_n<8>(std::size_t, const double*, const double*, double*);

void exp_array_avx512_registers(std::size_t n, const double* x, const double* tail, double* result)
{
    exp_array_avx512_registers_n<EXPD_AVX512_REGISTER_BLOCKS>(n, x, tail, result);
}

// The tile ring, as on AVX2: llvm-mca predicts it ahead of the register loop on every
// AVX-512 core it models (docs/performance.md); no AVX-512 CPU here measures them.
void exp_array_avx512(std::size_t n, const double* x, const double* tail, double* result)
{
    exp_array_avx512_tiles(n, x, tail, result);
}

__m512d exp_lanes_avx512(__m512d x, __m512d tail) { return exp_lanes<Avx512Lanes, 1>({x}, {tail}).b[0]; }

}  // namespace expd_detail

#endif  // __x86_64__
