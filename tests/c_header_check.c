/* The public header used from strict C99: declares, links and computes e. */
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "expd.h"

int main(void)
{
    const double e = __exp__D(1.0, 0.0);
    uint64_t bits;
    memcpy(&bits, &e, sizeof bits);
    /* 0x1.5bf0a8b14576ap+1: one ulp above the double nearest e. */
    if (bits != UINT64_C(0x4005BF0A8B14576A)) {
        fprintf(stderr, "__exp__D(1, 0) = %a, want 0x1.5bf0a8b14576ap+1\n", e);
        return 1;
    }
    return 0;
}
