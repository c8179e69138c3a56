/* Nanoseconds per call of __exp__D: independent calls over 1024 fixed inputs (x uniform
 * in [-700, 700], |tail| below 2^-30, from a fixed seed), repeated; prints the median of
 * the repetitions.  With "array", nanoseconds per element of __exp__D_array over the same
 * inputs.  Plain C, so that every target's toolchain builds it (i686, musl, MinGW):
 * scripts/compare_fma_builds.sh links it with each build's libexpd.a.
 *
 * Usage: time_exp_call [REPETITIONS [array]]       (default 21, scalar calls) */
#define _POSIX_C_SOURCE 199309L /* clock_gettime */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "expd.h"

#if defined(_WIN32)
#include <windows.h>
static double seconds(void)
{
    LARGE_INTEGER count, frequency;
    QueryPerformanceCounter(&count);
    QueryPerformanceFrequency(&frequency);
    return (double)count.QuadPart / (double)frequency.QuadPart;
}
#else
#include <time.h>
static double seconds(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + 1e-9 * (double)t.tv_nsec;
}
#endif

enum { inputs = 1024, passes = 200 };

static int by_value(const void* a, const void* b)
{
    const double x = *(const double*)a, y = *(const double*)b;
    return (x > y) - (x < y);
}

int main(int argc, char** argv)
{
    const int repetitions = argc > 1 ? atoi(argv[1]) : 21;
    if (repetitions < 1 || repetitions > 1000) {
        fprintf(stderr, "time_exp_call: REPETITIONS must be 1 to 1000\n");
        return 2;
    }
    const int array = argc > 2 && strcmp(argv[2], "array") == 0;
    if (argc > 3 || (argc > 2 && !array)) {
        fprintf(stderr, "time_exp_call: usage: time_exp_call [REPETITIONS [array]]\n");
        return 2;
    }
    static double x[inputs], tail[inputs], result[inputs], ns[1000];
    uint64_t state = 0x9e3779b97f4a7c15u;
    for (int i = 0; i < inputs; ++i) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        x[i] = -700.0 + 1400.0 * (double)(state >> 11) * 0x1p-53;
        state = state * 6364136223846793005u + 1442695040888963407u;
        tail[i] = ((double)(state >> 11) * 0x1p-53 - 0.5) * 0x1p-30;
    }
    volatile double sink = 0.0;
    for (int r = 0; r < repetitions; ++r) {
        double sum = 0.0;
        const double start = seconds();
        for (int p = 0; p < passes; ++p) {
            if (array) {
                __exp__D_array(inputs, x, tail, result);
                sum += result[p];
            } else {
                for (int i = 0; i < inputs; ++i)
                    sum += __exp__D(x[i], tail[i]);
            }
        }
        ns[r] = (seconds() - start) * 1e9 / ((double)passes * inputs);
        sink = sum;
    }
    (void)sink;
    qsort(ns, (size_t)repetitions, sizeof ns[0], by_value);
    printf("%.2f\n", ns[repetitions / 2]);
    return 0;
}
