/* The loops the WebAssembly benchmark times, as a WASI reactor module: each fills out[]
 * from the same inputs, one call per element (independent calls: throughput). */
#include <math.h>

#include "expd.h"

enum { capacity = 1 << 16 };
static double x[capacity], tail[capacity], out[capacity];

/* The buffers, for the runner to fill and read through the module's memory. */
double* bench_x(void) { return x; }
double* bench_tail(void) { return tail; }
double* bench_out(void) { return out; }
int bench_capacity(void) { return capacity; }

void bench_expd(int n)
{
    for (int i = 0; i < n; ++i)
        out[i] = __exp__D(x[i], tail[i]);
}

void bench_libc_exp(int n)
{
    for (int i = 0; i < n; ++i)
        out[i] = exp(x[i]);
}
