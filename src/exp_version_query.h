/* Which scalar version __exp__D runs (internal, for the tests; C and C++).
 *
 * The test programs compare it with the CPU's features: on an x86 CPU with FMA every
 * build must run the FMA version, on one without FMA the portable one.  The symbols are
 * internal: hidden in the shared library and local in the static archive, so only a
 * program linked with the kernel's objects reaches them. */
#ifndef EXPD_EXP_VERSION_QUERY_H
#define EXPD_EXP_VERSION_QUERY_H

#ifdef __cplusplus
extern "C" {
#endif

enum expd_exp_version {
    expd_exp_version_not_chosen = 0, /* no call yet: the first call chooses */
    expd_exp_version_portable = 1,   /* the fused steps by the kernel's software fma */
    expd_exp_version_hardware_fma = 2
};

/* The version calls of __exp__D go to now. */
int expd_exp_version_in_use(void);
/* Whether the CPU has FMA instructions with the AVX state saved (x86: CPUID and XGETBV);
 * -1 on other processors. */
int expd_cpu_has_fma(void);

#ifdef __cplusplus
}
#endif

#endif
