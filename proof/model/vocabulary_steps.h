// The fused steps of exp_steps.h as one vocabulary computes them, one step at a time:
// what proof.record_computes_the_steps compares, operand by operand, with the one rounding
// the record names.  Each vocabulary is instantiated in a file compiled for its
// instruction set (vocabulary_*.cpp); the steps go through the same helpers as in
// exp_steps.h, so a vocabulary's fused_for_truncation and k_ln2_tail_minus are what runs.
#pragma once

#include <cstddef>
#include <cstring>

namespace expd_model {

struct FusedStep {
    enum Kind {
        truncated,  // k = truncate(fused(a, b, c)), the step that forms t (b = log2e, c = +-1/2)
        fused,      // a*b + c (the Horner steps)
        r_low,      // a*b - c with a = k, b = ln2_tail, c = tail
    } kind;
    double a, b, c;
};

// out[i] = step i in the current rounding mode.
using VocabularySteps = void (*)(const FusedStep* steps, std::size_t n, double* out);

void vocabulary_steps_portable(const FusedStep* steps, std::size_t n, double* out);
void vocabulary_steps_fma(const FusedStep* steps, std::size_t n, double* out);     // x86 CPUs with FMA
void vocabulary_steps_avx2(const FusedStep* steps, std::size_t n, double* out);    // x86 CPUs with AVX2 and FMA
void vocabulary_steps_avx512(const FusedStep* steps, std::size_t n, double* out);  // x86 CPUs with AVX-512F
void vocabulary_steps_neon(const FusedStep* steps, std::size_t n, double* out);    // AArch64

}  // namespace expd_model

// The body, for the vocabulary files: L's lanes all hold the operands, the first is read.
#if defined(EXPD_VOCABULARY_STEPS_BODY)
#include "exp_steps.h"

namespace expd_model {

template <class L>
void run_vocabulary_steps(const FusedStep* steps, std::size_t n, double* out)
{
    using V = typename L::Vec;
    for (std::size_t i = 0; i < n; ++i) {
        const FusedStep& s = steps[i];
        const V a = L::constant(s.a), b = L::constant(s.b), c = L::constant(s.c);
        V r;
        switch (s.kind) {
        case FusedStep::truncated: r = L::to_double(L::truncate(expd_detail::fused_for_truncation<L>(a, b, c))); break;
        case FusedStep::fused: r = L::fused(a, b, c); break;
        case FusedStep::r_low: r = expd_detail::k_ln2_tail_minus<L>(a, c); break;
        }
        std::memcpy(&out[i], &r, sizeof(double));  // the first lane
    }
}

}  // namespace expd_model
#endif
