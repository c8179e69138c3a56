// What the CPU and the operating system offer for the kernel's versions (x86 only, internal).
//
// An instruction set is usable when CPUID reports it and the OS saves its registers on a
// context switch, which XCR0 (read by XGETBV, present when CPUID reports OSXSAVE) tells:
// the SSE and AVX state (bits 1-2) for FMA and AVX2, and the opmask and both halves of the
// ZMM state (bits 5-7) besides for AVX-512.  A CPU can report AVX-512 while the OS (or a
// hypervisor) leaves the ZMM state off; then only the AVX2 versions are usable.
//
// Everything here is inline, uses no library call and no relocated data, so it may run in
// an indirect-function resolver, before the dynamic linker has finished relocating.  It
// is also left uninstrumented (EXPD_RESOLVER): a sanitizer's checks inlined from here into
// a resolver would touch shadow memory that does not exist yet.  For the same reason it
// runs CPUID through <cpuid.h>'s macros, not its helper functions, which the compiler
// instruments and keeps out of line in a sanitized build.  (Every i686 CPU has CPUID.)
#pragma once

#if defined(__x86_64__) || defined(__i386__)

#include <cpuid.h>
#include <cstdint>

#include "cpu_dispatch.h"

namespace expd_detail {

struct CpuFeatures {
    bool fma;       // FMA3, with the AVX state saved (the scalar FMA version)
    bool avx2_fma;  // AVX2 and FMA3, with the AVX state saved (the AVX2 lanes)
    bool avx512;    // AVX-512 F, DQ, VL and BW besides, with the ZMM state saved (the AVX-512 lanes)
};

namespace cpu_bits {
inline constexpr unsigned leaf1_ecx_fma = 1u << 12;
inline constexpr unsigned leaf1_ecx_osxsave = 1u << 27;
inline constexpr unsigned leaf1_ecx_avx = 1u << 28;
inline constexpr unsigned leaf7_ebx_avx2 = 1u << 5;
inline constexpr unsigned leaf7_ebx_avx512f = 1u << 16;
inline constexpr unsigned leaf7_ebx_avx512dq = 1u << 17;
inline constexpr unsigned leaf7_ebx_avx512bw = 1u << 30;
inline constexpr unsigned leaf7_ebx_avx512vl = 1u << 31;
inline constexpr std::uint64_t xcr0_avx_state = 0x6;    // SSE (XMM) and AVX (upper YMM) state
inline constexpr std::uint64_t xcr0_avx512_state = 0xe6;  // besides: opmask, ZMM_Hi256, Hi16_ZMM
}  // namespace cpu_bits

[[gnu::always_inline]] EXPD_RESOLVER inline std::uint64_t read_xcr0()
{
    unsigned low, high;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return (static_cast<std::uint64_t>(high) << 32) | low;
}

// The CPUID and XCR0 words the choice reads: the highest standard leaf, leaf 1's ECX,
// leaf 7's EBX (0 where the CPU has no leaf 7) and XCR0 (0 where CPUID reports no
// OSXSAVE, since XGETBV would fault).
struct CpuidWords {
    unsigned max_leaf, leaf1_ecx, leaf7_ebx;
    std::uint64_t xcr0;
};

// What the words offer, decoded apart from reading them, so that the tests can hold the
// decoding to the words of CPUs they do not run on.
[[gnu::always_inline]] EXPD_RESOLVER constexpr CpuFeatures decode_cpu_features(const CpuidWords& w)
{
    using namespace cpu_bits;
    CpuFeatures f{false, false, false};
    if (w.max_leaf < 1)
        return f;
    if (!(w.leaf1_ecx & leaf1_ecx_osxsave) || !(w.leaf1_ecx & leaf1_ecx_avx))
        return f;  // no XGETBV, or no AVX state to save
    if ((w.xcr0 & xcr0_avx_state) != xcr0_avx_state)
        return f;
    f.fma = (w.leaf1_ecx & leaf1_ecx_fma) != 0;

    if (w.max_leaf < 7)
        return f;
    f.avx2_fma = f.fma && (w.leaf7_ebx & leaf7_ebx_avx2);
    constexpr unsigned avx512_all = leaf7_ebx_avx512f | leaf7_ebx_avx512dq | leaf7_ebx_avx512bw | leaf7_ebx_avx512vl;
    f.avx512 = f.avx2_fma && (w.leaf7_ebx & avx512_all) == avx512_all && (w.xcr0 & xcr0_avx512_state) == xcr0_avx512_state;
    return f;
}

[[gnu::always_inline]] EXPD_RESOLVER inline CpuFeatures cpu_features()
{
    CpuidWords w{0, 0, 0, 0};
    unsigned eax, ebx, ecx, edx;
    __cpuid(0, w.max_leaf, ebx, ecx, edx);
    if (w.max_leaf >= 1) {
        __cpuid(1, eax, ebx, w.leaf1_ecx, edx);
        if (w.leaf1_ecx & cpu_bits::leaf1_ecx_osxsave)
            w.xcr0 = read_xcr0();
    }
    if (w.max_leaf >= 7)
        __cpuid_count(7, 0, eax, w.leaf7_ebx, ecx, edx);
    return decode_cpu_features(w);
}

}  // namespace expd_detail

#endif  // x86
