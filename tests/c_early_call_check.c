/* Calls of __exp__D and __exp__D_array from a constructor, before main: they must work
 * whether the build binds the version when the program is loaded or at the first call,
 * and give the bits of three rows of tests/data/exp_vectors.txt (classes zero-x and e),
 * as the calls made later from main do.  The results are normal: a program linked with
 * -ffast-math (the hostile row) may start flushing subnormals at any constructor. */
#include <stdio.h>
#include <string.h>

#include "expd.h"

enum { cases = 3 };
static const double xs[cases] = {0x0p+0, 0x1p+0, -0x1p+0};
static const double expected[cases] = {0x1p+0, 0x1.5bf0a8b14576ap+1, 0x1.78b56362cef38p-2};

static double early_scalar[cases], early_array[cases];

__attribute__((constructor)) static void call_before_main(void)
{
    for (int i = 0; i < cases; ++i)
        early_scalar[i] = __exp__D(xs[i], 0.0);
    __exp__D_array(cases, xs, NULL, early_array);
}

static int check(const char* what, int i, double got)
{
    if (memcmp(&got, &expected[i], sizeof got) == 0)
        return 0;
    printf("%s: __exp__D(%a, 0) = %a, want %a\n", what, xs[i], got, expected[i]);
    return 1;
}

int main(void)
{
    int failures = 0;
    for (int i = 0; i < cases; ++i) {
        failures += check("scalar call before main", i, early_scalar[i]);
        failures += check("array call before main", i, early_array[i]);
        failures += check("scalar call from main", i, __exp__D(xs[i], 0.0));
    }
    return failures != 0;
}
