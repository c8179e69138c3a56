// A scalar model of the AVX-512F intrinsics that src/lanes_avx512.h uses, for
// test_avx512_model.cpp only: it stands in for <immintrin.h> so that the AVX-512 lane
// logic (lane order, opmasks, the partial block, the tests of the tiles and of the
// register loop, the scaling's exponent fields, vscalefpd) runs on any x86-64 CPU.  Each floating-point operation is the one IEEE operation
// of the instruction, lane by lane, in the current rounding mode (so with its flags);
// every other operation is integer arithmetic on the bits, as the instructions' manuals
// define it.  The instructions themselves run only where the CPU has AVX-512
// (ArrayLoop.*/AVX_512_tiles and the other AVX-512 rows).
#pragma once

#if !defined(EXPD_AVX512_MODEL)
#error "the model of the AVX-512 intrinsics is for test_avx512_model.cpp alone"
#endif

#include <cstdint>
#include <cstring>

struct __m512d {
    double v[8];
};
struct __m512i {
    std::uint64_t v[8];
};
struct __m512 {
    std::uint32_t v[16];  // the bits of 16 floats
};
// exp_lanes.h names the AVX2 types in its declarations; this file never calls those.
struct __m256d {
    double v[4];
};
using __mmask8 = unsigned char;

#define _MM_FROUND_TO_ZERO 0x03

namespace avx512_model {
template <class To, class From>
inline To cast(From f)
{
    static_assert(sizeof(To) == sizeof(From));
    To t;
    std::memcpy(&t, &f, sizeof t);
    return t;
}
// vroundsd $3: toward zero, the precision exception raised (SSE4.1, as the AVX2 path).
inline double truncate_toward_zero(double t)
{
    __asm__("roundsd $3, %0, %0" : "+x"(t));
    return t;
}
}  // namespace avx512_model

inline __m512i _mm512_castpd_si512(__m512d a) { return avx512_model::cast<__m512i>(a); }
inline __m512d _mm512_castsi512_pd(__m512i a) { return avx512_model::cast<__m512d>(a); }
inline __m512 _mm512_castpd_ps(__m512d a) { return avx512_model::cast<__m512>(a); }
inline __m512i _mm512_castps_si512(__m512 a) { return avx512_model::cast<__m512i>(a); }

inline __m512d _mm512_set1_pd(double c)
{
    __m512d r;
    for (double& v : r.v)
        v = c;
    return r;
}
inline __m512d _mm512_setzero_pd() { return _mm512_set1_pd(0.0); }
inline __m512i _mm512_set1_epi64(long long c)
{
    __m512i r;
    for (auto& v : r.v)
        v = static_cast<std::uint64_t>(c);
    return r;
}
inline __m512i _mm512_setzero_si512() { return _mm512_set1_epi64(0); }
inline __m512i _mm512_setr_epi32(int e0, int e1, int e2, int e3, int e4, int e5, int e6, int e7, int e8, int e9,
                                 int e10, int e11, int e12, int e13, int e14, int e15)
{
    const int e[16] = {e0, e1, e2, e3, e4, e5, e6, e7, e8, e9, e10, e11, e12, e13, e14, e15};
    __m512 r;
    for (int i = 0; i < 16; ++i)
        r.v[i] = static_cast<std::uint32_t>(e[i]);
    return avx512_model::cast<__m512i>(r);
}

#define EXPD_MODEL_LANES(T, expr) \
    T r;                          \
    for (int i = 0; i < 8; ++i)   \
        r.v[i] = (expr);          \
    return r

inline __m512d _mm512_fmadd_pd(__m512d a, __m512d b, __m512d c) { EXPD_MODEL_LANES(__m512d, __builtin_fma(a.v[i], b.v[i], c.v[i])); }
inline __m512d _mm512_fmsub_pd(__m512d a, __m512d b, __m512d c) { EXPD_MODEL_LANES(__m512d, __builtin_fma(a.v[i], b.v[i], -c.v[i])); }
inline __m512d _mm512_mul_pd(__m512d a, __m512d b) { EXPD_MODEL_LANES(__m512d, a.v[i] * b.v[i]); }
inline __m512d _mm512_sub_pd(__m512d a, __m512d b) { EXPD_MODEL_LANES(__m512d, a.v[i] - b.v[i]); }
inline __m512d _mm512_add_pd(__m512d a, __m512d b) { EXPD_MODEL_LANES(__m512d, a.v[i] + b.v[i]); }
inline __m512d _mm512_div_pd(__m512d a, __m512d b) { EXPD_MODEL_LANES(__m512d, a.v[i] / b.v[i]); }
// Only the immediate lanes_avx512.h passes: to a whole number, toward zero, inexact raised.
inline __m512d _mm512_roundscale_pd(__m512d a, int imm)
{
    if (imm != _MM_FROUND_TO_ZERO)
        __builtin_trap();
    EXPD_MODEL_LANES(__m512d, avx512_model::truncate_toward_zero(a.v[i]));
}

// vscalefpd: a * 2^floor(b), rounded once in the current mode with IEEE flags (scalbn,
// which rounds once), for finite a and b.  NaN and infinite operands, whose special
// cases the model leaves out (the steps never pass them), trap; so does a subnormal a.
// The denormal-operand flag, outside C's flags, is not modelled.
inline __m512d _mm512_scalef_pd(__m512d a, __m512d b)
{
    __m512d r;
    for (int i = 0; i < 8; ++i) {
        if (!__builtin_isnormal(a.v[i]) && a.v[i] != 0.0)
            __builtin_trap();
        if (!__builtin_isfinite(b.v[i]))
            __builtin_trap();
        const double e = __builtin_floor(b.v[i]);  // exact; raises nothing for finite b
        const int n = e > 4096.0 ? 4096 : e < -4096.0 ? -4096 : static_cast<int>(e);  // beyond: the same result
        r.v[i] = __builtin_scalbn(a.v[i], n);
    }
    return r;
}

// vpternlogq: each result bit is bit (a << 2 | b << 1 | c) of the immediate, from the bits
// of a, b and c at its place.
inline __m512i _mm512_ternarylogic_epi64(__m512i a, __m512i b, __m512i c, int imm)
{
    __m512i r;
    for (int i = 0; i < 8; ++i) {
        std::uint64_t out = 0;
        for (int j = 0; j < 64; ++j) {
            const unsigned index = unsigned(a.v[i] >> j & 1) << 2 | unsigned(b.v[i] >> j & 1) << 1 | unsigned(c.v[i] >> j & 1);
            out |= std::uint64_t(imm >> index & 1) << j;
        }
        r.v[i] = out;
    }
    return r;
}

inline __m512i _mm512_and_si512(__m512i a, __m512i b) { EXPD_MODEL_LANES(__m512i, a.v[i] & b.v[i]); }
inline __m512i _mm512_or_si512(__m512i a, __m512i b) { EXPD_MODEL_LANES(__m512i, a.v[i] | b.v[i]); }
inline __m512i _mm512_slli_epi64(__m512i a, unsigned n) { EXPD_MODEL_LANES(__m512i, n > 63 ? 0 : a.v[i] << n); }
inline __m512i _mm512_srli_epi64(__m512i a, unsigned n) { EXPD_MODEL_LANES(__m512i, n > 63 ? 0 : a.v[i] >> n); }
inline __m512i _mm512_sub_epi64(__m512i a, __m512i b) { EXPD_MODEL_LANES(__m512i, a.v[i] - b.v[i]); }
#undef EXPD_MODEL_LANES

inline __mmask8 _mm512_cmpgt_epi64_mask(__m512i a, __m512i b)
{
    unsigned m = 0;
    for (int i = 7; i >= 0; --i)
        m = m << 1 | (static_cast<std::int64_t>(a.v[i]) > static_cast<std::int64_t>(b.v[i]) ? 1u : 0u);
    return static_cast<__mmask8>(m);
}

// 32-bit lanes.
inline __m512i _mm512_slli_epi32(__m512i a, unsigned n)
{
    __m512 w = avx512_model::cast<__m512>(a);
    for (auto& v : w.v)
        v = n > 31 ? 0 : v << n;
    return avx512_model::cast<__m512i>(w);
}
inline __m512i _mm512_max_epu32(__m512i a, __m512i b)
{
    __m512 x = avx512_model::cast<__m512>(a), y = avx512_model::cast<__m512>(b);
    for (int i = 0; i < 16; ++i)
        x.v[i] = x.v[i] > y.v[i] ? x.v[i] : y.v[i];
    return avx512_model::cast<__m512i>(x);
}
inline unsigned short _mm512_cmpgt_epu32_mask(__m512i a, __m512i b)
{
    const __m512 x = avx512_model::cast<__m512>(a), y = avx512_model::cast<__m512>(b);
    unsigned m = 0;
    for (int i = 15; i >= 0; --i)  // (GCC 12 with -fsanitize=undefined -O2 miscompiled m |= c << i)
        m = m << 1 | (x.v[i] > y.v[i] ? 1u : 0u);
    return static_cast<unsigned short>(m);
}
// vshufps: in each 128-bit quarter, two elements of a then two of b, chosen by the
// immediate's four 2-bit fields.
inline __m512 _mm512_shuffle_ps(__m512 a, __m512 b, int imm)
{
    __m512 r;
    for (int q = 0; q < 4; ++q) {
        r.v[4 * q + 0] = a.v[4 * q + ((imm >> 0) & 3)];
        r.v[4 * q + 1] = a.v[4 * q + ((imm >> 2) & 3)];
        r.v[4 * q + 2] = b.v[4 * q + ((imm >> 4) & 3)];
        r.v[4 * q + 3] = b.v[4 * q + ((imm >> 6) & 3)];
    }
    return r;
}

// Memory: masked-off lanes are neither read nor written.
inline __m512d _mm512_loadu_pd(const void* p)
{
    __m512d r;
    std::memcpy(&r, p, sizeof r);
    return r;
}
inline void _mm512_storeu_pd(void* p, __m512d a) { std::memcpy(p, &a, sizeof a); }
inline __m512d _mm512_mask_loadu_pd(__m512d src, __mmask8 k, const void* p)
{
    const double* d = static_cast<const double*>(p);
    for (int i = 0; i < 8; ++i)
        if (k >> i & 1)
            std::memcpy(&src.v[i], d + i, sizeof(double));
    return src;
}
inline void _mm512_mask_storeu_pd(void* p, __mmask8 k, __m512d a)
{
    double* d = static_cast<double*>(p);
    for (int i = 0; i < 8; ++i)
        if (k >> i & 1)
            std::memcpy(d + i, &a.v[i], sizeof(double));
}
