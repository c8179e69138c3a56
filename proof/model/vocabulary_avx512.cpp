// The AVX-512 vocabulary (lanes_avx512.h), one block: compiled with -mavx512f -mavx2 -mfma.
#define EXPD_VOCABULARY_STEPS_BODY 1
#include "lanes_avx512.h"
#include "vocabulary_steps.h"

EXPD_DEFINE_VOCABULARY(avx512, expd_detail::Avx512Lanes<1>)
