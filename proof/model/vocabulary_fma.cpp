// The FMA version's scalar vocabulary (exp_kernel_fma.cpp): compiled with -mfma, k by the
// rounding instruction in its VEX form.
#define EXPD_VOCABULARY_STEPS_BODY 1
#include "lanes_scalar.h"
#include "vocabulary_steps.h"

EXPD_DEFINE_VOCABULARY(fma, expd_detail::ScalarLanes<expd_detail::Truncation::round_avx>)
