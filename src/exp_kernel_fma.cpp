// The FMA version of __exp__D for the run-time choice on x86 (64- and 32-bit): the same
// steps over the scalar vocabulary, compiled with -mfma so that each fused step is one
// instruction, with k by the rounding instruction in its VEX form (the FMA target
// includes AVX).
#include "exp_scalar.h"
#include "exp_scalar_versions.h"

#if !defined(__FMA__)
#error "exp_kernel_fma.cpp must be compiled with -mfma"
#endif

namespace expd_detail {

double exp_hardware_fma(double x, double tail) { return exp_scalar<Truncation::round_avx>(x, tail); }

}  // namespace expd_detail
