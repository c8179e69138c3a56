/* The scalar version __exp__D runs, against the CPU (x86): the FMA version wherever the
 * CPU has FMA instructions and the OS saves their registers, whatever the build's target
 * flags; the portable version where it has none.  Linked with the static library (the
 * query is internal); C, so that it runs on every row, musl's included.
 *
 * Exit status: 0 pass, 1 fail, 77 skip (not x86: there the target fixes the version). */
#include <stdio.h>

#include "expd.h"
#include "exp_version_query.h"

static const char* version_name(int version)
{
    switch (version) {
    case expd_exp_version_not_chosen:
        return "none chosen";
    case expd_exp_version_portable:
        return "the portable version";
    case expd_exp_version_hardware_fma:
        return "the FMA version";
    default:
        return "an unknown version";
    }
}

int main(void)
{
    const int cpu_has_fma = expd_cpu_has_fma();
    if (cpu_has_fma < 0) {
        puts("not an x86 processor: the target's flags fix the version");
        return 77;
    }
    volatile double one = 1.0;
    (void)__exp__D(one, 0.0);  /* a build with a pointer chooses at the first call */
    const int in_use = expd_exp_version_in_use();
    const int wanted = cpu_has_fma ? expd_exp_version_hardware_fma : expd_exp_version_portable;
    if (in_use != wanted) {
        printf("the CPU %s FMA, yet __exp__D runs %s, not %s\n", cpu_has_fma ? "has" : "lacks", version_name(in_use),
               version_name(wanted));
        return 1;
    }
    printf("__exp__D runs %s (the CPU %s FMA)\n", version_name(in_use), cpu_has_fma ? "has" : "lacks");
    return 0;
}
