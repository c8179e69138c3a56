// The NEON vocabulary (lanes_neon.h), one block.
#define EXPD_VOCABULARY_STEPS_BODY 1
#include "lanes_neon.h"
#include "vocabulary_steps.h"

EXPD_DEFINE_VOCABULARY(neon, expd_detail::NeonLanes<1>)
