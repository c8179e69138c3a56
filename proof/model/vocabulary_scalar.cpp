// The scalar vocabulary's fused steps: the portable one (this file's flags, over the
// software fma where the target has no fma instruction) and, on x86, the FMA version's
// (vocabulary_fma.cpp).
#define EXPD_VOCABULARY_STEPS_BODY 1
#include "lanes_scalar.h"
#include "vocabulary_steps.h"

void expd_model::vocabulary_steps_portable(const FusedStep* steps, std::size_t n, double* out)
{
    run_vocabulary_steps<expd_detail::ScalarLanes<expd_detail::target_truncation>>(steps, n, out);
}
