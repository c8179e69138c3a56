/* Calls of __exp__D and __exp__D_array from a constructor, before main: they must work
 * whether the build binds the version when the program is loaded or at the first call,
 * and give the bits of three rows of tests/data/exp_vectors.txt (classes zero-x, e,
 * subnormal-edge), the same as the calls made later from main. */
#include <inttypes.h>
#include <stdio.h>
#include <string.h>

#include "expd.h"

enum { cases = 3 };
static const uint64_t x_bits[cases] = {0x0000000000000000, 0x3ff0000000000000, 0xc087480000000000};
static const uint64_t expected_bits[cases] = {0x3ff0000000000000, 0x4005bf0a8b14576a, 0x0000000000000001};

static double early_scalar[cases], early_array[cases];

static double from_bits(uint64_t b)
{
    double d;
    memcpy(&d, &b, sizeof d);
    return d;
}

static uint64_t to_bits(double d)
{
    uint64_t b;
    memcpy(&b, &d, sizeof b);
    return b;
}

__attribute__((constructor)) static void call_before_main(void)
{
    double xs[cases];
    for (int i = 0; i < cases; ++i) {
        xs[i] = from_bits(x_bits[i]);
        early_scalar[i] = __exp__D(xs[i], 0.0);
    }
    __exp__D_array(cases, xs, NULL, early_array);
}

static int check(const char* what, int i, double got, uint64_t want)
{
    if (to_bits(got) == want)
        return 0;
    printf("%s: __exp__D(%a, 0) = %a (0x%016" PRIx64 "), want 0x%016" PRIx64 "\n", what, from_bits(x_bits[i]), got,
           to_bits(got), want);
    return 1;
}

int main(void)
{
    int failures = 0;
    for (int i = 0; i < cases; ++i) {
        failures += check("scalar call before main", i, early_scalar[i], expected_bits[i]);
        failures += check("array call before main", i, early_array[i], expected_bits[i]);
        failures += check("scalar call from main", i, __exp__D(from_bits(x_bits[i]), 0.0), expected_bits[i]);
    }
    return failures != 0;
}
