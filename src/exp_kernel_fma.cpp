// The FMA version of __exp__D for the load-time choice on baseline x86-64: the same
// steps, compiled with -mfma so that each fused step is one instruction.
#include "exp_steps.h"
#include "exp_variants.h"

#if !defined(__FMA__)
#error "exp_kernel_fma.cpp must be compiled with -mfma"
#endif

namespace expd_detail {

double exp_hardware_fma(double x, double tail) { return exp_steps(x, tail); }

}  // namespace expd_detail
