// The C form of the version query (exp_version_query.h), for the C tests.  Its own file,
// left out of copies of the kernel built under other names, whose C symbols would clash.
#include "exp_version_query.h"

#include "cpu_features.h"
#include "exp_scalar_versions.h"

extern "C" int expd_exp_version_in_use(void) { return expd_detail::exp_version_in_use(); }

extern "C" int expd_cpu_has_fma(void)
{
#if defined(__x86_64__) || defined(__i386__)
    return expd_detail::cpu_features().fma;
#else
    return -1;
#endif
}
