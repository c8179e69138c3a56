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

[[gnu::always_inline]] EXPD_RESOLVER inline CpuFeatures cpu_features()
{
    using namespace cpu_bits;
    CpuFeatures f{false, false, false};
    unsigned max_leaf, eax, ebx, ecx, edx;
    __cpuid(0, max_leaf, ebx, ecx, edx);
    if (max_leaf < 1)
        return f;
    __cpuid(1, eax, ebx, ecx, edx);
    if (!(ecx & leaf1_ecx_osxsave) || !(ecx & leaf1_ecx_avx))
        return f;  // no XGETBV, or no AVX state to save
    const std::uint64_t xcr0 = read_xcr0();
    if ((xcr0 & xcr0_avx_state) != xcr0_avx_state)
        return f;
    f.fma = (ecx & leaf1_ecx_fma) != 0;

    if (max_leaf < 7)
        return f;
    __cpuid_count(7, 0, eax, ebx, ecx, edx);
    f.avx2_fma = f.fma && (ebx & leaf7_ebx_avx2);
    constexpr unsigned avx512_all = leaf7_ebx_avx512f | leaf7_ebx_avx512dq | leaf7_ebx_avx512bw | leaf7_ebx_avx512vl;
    f.avx512 = f.avx2_fma && (ebx & avx512_all) == avx512_all && (xcr0 & xcr0_avx512_state) == xcr0_avx512_state;
    return f;
}

}  // namespace expd_detail

#endif  // x86
