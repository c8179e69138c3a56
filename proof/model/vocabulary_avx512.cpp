// The AVX-512 vocabulary (lanes_avx512.h), one block: compiled with -mavx512f -mavx2 -mfma.
#define EXPD_VOCABULARY_STEPS_BODY 1
#include "lanes_avx512.h"
#include "vocabulary_steps.h"

void expd_model::vocabulary_steps_avx512(const FusedStep* steps, std::size_t n, double* out)
{
    run_vocabulary_steps<expd_detail::Avx512Lanes<1>>(steps, n, out);
}
