// The scalar vocabulary's fused steps and reduction as this build's flags compile them:
// the portable one on x86 (over the software fma) and wherever the target's flags leave
// the fma instruction out; and the list of the target's vocabularies.  The FMA version's
// scalar vocabulary is vocabulary_fma.cpp.
#define EXPD_VOCABULARY_STEPS_BODY 1
#include "lanes_scalar.h"
#include "vocabulary_steps.h"

EXPD_DEFINE_VOCABULARY(portable, expd_detail::ScalarLanes<expd_detail::target_truncation>)

std::vector<expd_model::Vocabulary> expd_model::vocabularies()
{
    std::vector<Vocabulary> out{
        {"scalar", "scalar (this build's flags: the portable one)", vocabulary_steps_portable, vocabulary_reduce_portable, ""}};
#if defined(__x86_64__)
    __builtin_cpu_init();
    const bool fma = __builtin_cpu_supports("fma") && __builtin_cpu_supports("avx");
    const bool avx2 = fma && __builtin_cpu_supports("avx2");
    const bool avx512 = avx2 && __builtin_cpu_supports("avx512f");
    auto add = [&](const char* tag, const char* name, bool runs, VocabularySteps steps, VocabularyReduce reduce,
                   const char* why_not) { out.push_back({tag, name, runs ? steps : nullptr, runs ? reduce : nullptr, why_not}); };
    add("scalar_FMA", "scalar FMA (the FMA version's)", fma, vocabulary_steps_fma, vocabulary_reduce_fma, "this CPU has no FMA");
    add("AVX2", "AVX2", avx2, vocabulary_steps_avx2, vocabulary_reduce_avx2, "this CPU has no AVX2 with FMA");
    add("AVX_512", "AVX-512", avx512, vocabulary_steps_avx512, vocabulary_reduce_avx512, "this CPU has no AVX-512F");
    out.push_back({"NEON", "NEON", nullptr, nullptr, "an AArch64 vocabulary"});
#elif defined(__aarch64__)
    out.push_back({"x86", "scalar FMA, AVX2, AVX-512", nullptr, nullptr, "x86 vocabularies"});
    out.push_back({"NEON", "NEON", vocabulary_steps_neon, vocabulary_reduce_neon, ""});
#else
    out.push_back({"SIMD", "the SIMD vocabularies", nullptr, nullptr, "none on this target"});
#endif
    return out;
}
