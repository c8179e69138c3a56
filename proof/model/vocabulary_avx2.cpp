// The AVX2 vocabulary (lanes_avx2.h), one block: compiled with -mavx2 -mfma.
#define EXPD_VOCABULARY_STEPS_BODY 1
#include "lanes_avx2.h"
#include "vocabulary_steps.h"

void expd_model::vocabulary_steps_avx2(const FusedStep* steps, std::size_t n, double* out)
{
    run_vocabulary_steps<expd_detail::Avx2Lanes<1>>(steps, n, out);
}
