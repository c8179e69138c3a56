/* Runs the consumer's vectorized loop and compares every element with the scalar call.
 * Exit status 77 (skipped) on an x86-64 CPU without AVX2 and FMA. */
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "expd.h"

void consumer_exp_loop(int n, const double *x, const double *t, double *y);

static uint64_t bits(double d)
{
    uint64_t b;
    memcpy(&b, &d, sizeof b);
    return b;
}

enum { n = 100003 }; /* not a multiple of the lane count: the remainder takes other variants */
static double xs[n], ts[n], ys[n];

int main(void)
{
#if defined(__x86_64__)
    __builtin_cpu_init();
    if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("fma")) {
        puts("skipped: this CPU has no AVX2 with FMA");
        return 77;
    }
#endif
    double (*volatile scalar)(double, double) = __exp__D; /* never vectorized */
    uint64_t state = 12345;
    for (int i = 0; i < n; ++i) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        xs[i] = -760.0 + 1480.0 * (double)(state >> 11) * 0x1p-53;
        ts[i] = (i % 8 == 0) ? 0.0 : xs[i] * 0x1p-55;
        if (i % 97 == 5)
            xs[i] = (i % 3) ? INFINITY : NAN;
    }
    consumer_exp_loop(n, xs, ts, ys);
    int misses = 0;
    for (int i = 0; i < n; ++i) {
        const double want = scalar(xs[i], ts[i]);
        if (bits(ys[i]) != bits(want) && misses++ < 5)
            fprintf(stderr, "element %d: x=%a tail=%a: loop %a, scalar %a\n", i, xs[i], ts[i], ys[i], want);
    }
    printf("%d of %d elements differ from the scalar call\n", misses, n);
    return misses != 0;
}
