// The NEON vocabulary (lanes_neon.h), one block.
#define EXPD_VOCABULARY_STEPS_BODY 1
#include "lanes_neon.h"
#include "vocabulary_steps.h"

void expd_model::vocabulary_steps_neon(const FusedStep* steps, std::size_t n, double* out)
{
    run_vocabulary_steps<expd_detail::NeonLanes<1>>(steps, n, out);
}
