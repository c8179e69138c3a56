// The AVX2 vocabulary (lanes_avx2.h), one block: compiled with -mavx2 -mfma.
#define EXPD_VOCABULARY_STEPS_BODY 1
#include "lanes_avx2.h"
#include "vocabulary_steps.h"

EXPD_DEFINE_VOCABULARY(avx2, expd_detail::Avx2Lanes<1>)
