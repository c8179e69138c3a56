/* A fixed workload for callgrind: N calls of one function over inputs spread across the
 * range with small tails.  scripts/instructions.sh divides callgrind's inclusive count of
 * each function by N.
 *   count_instructions exp_d|exp|scalb [N]
 */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "expd.h"

double scalb(double, double);

int main(int argc, char **argv)
{
    if (argc < 2 || argc > 3) {
        fprintf(stderr, "usage: count_instructions exp_d|exp|scalb [N]\n");
        return 2;
    }
    const long n = argc == 3 ? strtol(argv[2], NULL, 10) : 100000;
    if (n <= 0) {
        fprintf(stderr, "count_instructions: N must be a positive integer\n");
        return 2;
    }
    const int which = strcmp(argv[1], "exp_d") == 0 ? 0 : strcmp(argv[1], "exp") == 0 ? 1 : strcmp(argv[1], "scalb") == 0 ? 2 : -1;
    if (which < 0) {
        fprintf(stderr, "count_instructions: unknown function '%s'\n", argv[1]);
        return 2;
    }
    volatile double sink = 0;
    for (long i = 0; i < n; ++i) {
        const double x = -700.0 + 1400.0 * (double)(i % 4096) / 4096.0;
        const double tail = x * 0x1p-60;
        if (which == 0)
            sink = __exp__D(x, tail);
        else if (which == 1)
            sink = exp(x);
        else
            sink = scalb(1.0 + (double)(i % 1024) / 1024.0, (double)(i % 2000 - 1000));
    }
    (void)sink;
    return 0;
}
