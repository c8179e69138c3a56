// The fused steps of exp_steps.h as one vocabulary computes them, one step at a time:
// what proof.record_computes_the_steps compares, operand by operand, with the one rounding
// the record names.  Each vocabulary is instantiated in a file compiled for its
// instruction set (vocabulary_*.cpp); the steps go through the same helpers as in
// exp_steps.h, so a vocabulary's fused_for_truncation and k_ln2_tail_minus are what runs.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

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

// exp_reduce of the vocabulary: k (as a double) and r_head, r_low and r.
struct Reduced {
    double k, r_head, r_low, r;
};
using VocabularyReduce = void (*)(const double* x, const double* tail, std::size_t n, Reduced* out);

#define EXPD_DECLARE_VOCABULARY(name)                                                 \
    void vocabulary_steps_##name(const FusedStep* steps, std::size_t n, double* out); \
    void vocabulary_reduce_##name(const double* x, const double* tail, std::size_t n, Reduced* out)
EXPD_DECLARE_VOCABULARY(portable);
EXPD_DECLARE_VOCABULARY(fma);     // x86 CPUs with FMA
EXPD_DECLARE_VOCABULARY(avx2);    // x86 CPUs with AVX2 and FMA
EXPD_DECLARE_VOCABULARY(avx512);  // x86 CPUs with AVX-512F
EXPD_DECLARE_VOCABULARY(neon);    // AArch64
#undef EXPD_DECLARE_VOCABULARY

// The vocabularies of the target, each with why it is not run where this CPU lacks it
// (steps and reduce then nullptr).
struct Vocabulary {
    std::string tag;   // in test names
    std::string name;  // in messages
    VocabularySteps steps;
    VocabularyReduce reduce;
    std::string why_not;
};
std::vector<Vocabulary> vocabularies();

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

template <class L>
void run_vocabulary_reduce(const double* x, const double* tail, std::size_t n, Reduced* out)
{
    using V = typename L::Vec;
    auto first = [](const V& v) {
        double d;
        std::memcpy(&d, &v, sizeof d);
        return d;
    };
    for (std::size_t i = 0; i < n; ++i) {
        const expd_detail::Reduction<L> red = expd_detail::exp_reduce<L>(L::constant(x[i]), L::constant(tail[i]));
        out[i] = {first(L::to_double(red.k)), first(red.r_head), first(red.r_low), first(red.r)};
    }
}

}  // namespace expd_model

#define EXPD_DEFINE_VOCABULARY(name, L)                                                                      \
    void expd_model::vocabulary_steps_##name(const FusedStep* steps, std::size_t n, double* out)            \
    {                                                                                                        \
        run_vocabulary_steps<L>(steps, n, out);                                                              \
    }                                                                                                        \
    void expd_model::vocabulary_reduce_##name(const double* x, const double* tail, std::size_t n, Reduced* out) \
    {                                                                                                        \
        run_vocabulary_reduce<L>(x, tail, n, out);                                                           \
    }
#endif
