/* A consumer's vectorized loop: with GCC at -O3 -fopenmp-simd (and -mavx2 -mfma on
 * x86-64) the header's declaration makes it call the library's vector variants. */
#include "expd.h"

void consumer_exp_loop(int n, const double *x, const double *t, double *y)
{
#pragma omp simd
    for (int i = 0; i < n; ++i)
        y[i] = __exp__D(x[i], t[i]);
}
