// The load-time choice's decoding of CPUID and XCR0 (cpu_features.h) on the words of
// CPUs that no test row runs on: a CPU is offered a version only when CPUID reports its
// instructions and the OS saves their registers.  A wrong bit (leaf 1 ECX bit 13,
// CMPXCHG16B, read for bit 12, FMA) sends a CPU with AVX but no FMA to the FMA version,
// where its first fused instruction faults.
#include <gtest/gtest.h>

#if defined(__x86_64__) || defined(__i386__)

#include <cstdint>

#include "cpu_features.h"

namespace {

// Leaf 1 ECX of a few CPUs (the bits named are the ones set):
// Nehalem: SSE3 0, SSSE3 9, CX16 13, SSE4.1 19, SSE4.2 20, POPCNT 23.
constexpr unsigned nehalem_ecx = 0x00982201;
// SandyBridge: Nehalem's and PCLMULQDQ 1, x2APIC 21, TSC-deadline 24, AES 25, XSAVE 26,
// OSXSAVE 27, AVX 28; no FMA (12).
constexpr unsigned sandy_bridge_ecx = 0x1FB82203;
// Haswell: SandyBridge's and FMA 12, MOVBE 22, F16C 29, RDRAND 30.
constexpr unsigned haswell_ecx = 0x7FF83203;
// Leaf 7 EBX.  Haswell: FSGSBASE 0, BMI1 3, HLE 4, AVX2 5, SMEP 7, BMI2 8, ERMS 9,
// INVPCID 10, RTM 11.  Skylake-SP besides: MPX 14, AVX512F 16, AVX512DQ 17, RDSEED 18,
// ADX 19, SMAP 20, CLFLUSHOPT 23, CLWB 24, AVX512CD 28, AVX512BW 30, AVX512VL 31.
constexpr unsigned haswell_leaf7_ebx = 0x00000FB9;
constexpr unsigned skylake_sp_leaf7_ebx = 0xD39F4FB9;
// XCR0: x87 0, SSE 1, AVX 2; opmask 5, ZMM_Hi256 6, Hi16_ZMM 7.
constexpr std::uint64_t xcr0_avx = 0x7, xcr0_avx512 = 0xE7, xcr0_sse_only = 0x3;

struct Case {
    const char* cpu;
    expd_detail::CpuidWords words;
    bool fma, avx2_fma, avx512;
};

const Case cases[] = {
    {"no leaf 1", {0, haswell_ecx, haswell_leaf7_ebx, xcr0_avx}, false, false, false},
    {"Nehalem: no AVX, no OSXSAVE", {11, nehalem_ecx, 0, 0}, false, false, false},
    {"SandyBridge: AVX and CMPXCHG16B, no FMA", {13, sandy_bridge_ecx, 0, xcr0_avx}, false, false, false},
    {"Haswell", {13, haswell_ecx, haswell_leaf7_ebx, xcr0_avx}, true, true, false},
    {"Haswell's word without CMPXCHG16B", {13, haswell_ecx & ~(1u << 13), haswell_leaf7_ebx, xcr0_avx}, true, true, false},
    {"Haswell's word without FMA", {13, haswell_ecx & ~(1u << 12), haswell_leaf7_ebx, xcr0_avx}, false, false, false},
    {"Haswell, leaf 7 not offered", {6, haswell_ecx, haswell_leaf7_ebx, xcr0_avx}, true, false, false},
    {"Haswell, the OS without XSAVE", {13, haswell_ecx & ~(1u << 27), haswell_leaf7_ebx, 0}, false, false, false},
    {"Haswell, the OS saving SSE state only", {13, haswell_ecx, haswell_leaf7_ebx, xcr0_sse_only}, false, false, false},
    {"Haswell's word without AVX", {13, haswell_ecx & ~(1u << 28), haswell_leaf7_ebx, xcr0_avx}, false, false, false},
    {"Haswell's word without AVX2", {13, haswell_ecx, haswell_leaf7_ebx & ~(1u << 5), xcr0_avx}, true, false, false},
    {"Skylake-SP", {22, haswell_ecx, skylake_sp_leaf7_ebx, xcr0_avx512}, true, true, true},
    {"Skylake-SP, the OS saving no ZMM state", {22, haswell_ecx, skylake_sp_leaf7_ebx, xcr0_avx}, true, true, false},
    {"Skylake-SP, no opmask state", {22, haswell_ecx, skylake_sp_leaf7_ebx, xcr0_avx512 & ~0x20ull}, true, true, false},
    {"Skylake-SP's word without AVX512BW", {22, haswell_ecx, skylake_sp_leaf7_ebx & ~(1u << 30), xcr0_avx512}, true, true, false},
    {"Skylake-SP's word without AVX512VL", {22, haswell_ecx, skylake_sp_leaf7_ebx & ~(1u << 31), xcr0_avx512}, true, true, false},
    {"Skylake-SP's word without AVX512DQ", {22, haswell_ecx, skylake_sp_leaf7_ebx & ~(1u << 17), xcr0_avx512}, true, true, false},
    {"AVX-512 words without FMA", {22, haswell_ecx & ~(1u << 12), skylake_sp_leaf7_ebx, xcr0_avx512}, false, false, false},
};

TEST(CpuFeatures, DecodesTheWordsOfEachCpu)
{
    for (const Case& c : cases) {
        const expd_detail::CpuFeatures f = expd_detail::decode_cpu_features(c.words);
        EXPECT_EQ(f.fma, c.fma) << c.cpu << ": the FMA version";
        EXPECT_EQ(f.avx2_fma, c.avx2_fma) << c.cpu << ": the AVX2 lanes";
        EXPECT_EQ(f.avx512, c.avx512) << c.cpu << ": the AVX-512 lanes";
    }
}

// The decoding is a constant expression: the compiler checks the SandyBridge case too.
static_assert(!expd_detail::decode_cpu_features({13, sandy_bridge_ecx, 0, xcr0_avx}).fma);
static_assert(expd_detail::decode_cpu_features({13, haswell_ecx, haswell_leaf7_ebx, xcr0_avx}).fma);

}  // namespace

#else

TEST(CpuFeatures, DecodesTheWordsOfEachCpu) { GTEST_SKIP() << "CPUID is x86's"; }

#endif
