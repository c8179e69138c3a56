// The compiled scalar versions of the kernel behind the exported __exp__D (internal).
//
// An x86 build whose target flags leave FMA out carries two: one for CPUs with FMA
// instructions (exp_kernel_fma.cpp) and a portable one whose fused steps call the kernel's
// software fma.  __exp__D is bound to one of them once, when the library is loaded or at
// the first call.  Both give the same bits; the tests run the vectors through each by
// these names.  Every other build has a single version, which both names then denote.
#pragma once

namespace expd_detail {

double exp_portable(double x, double tail);
double exp_hardware_fma(double x, double tail);  // call only when exp_has_hardware_fma()

// True when this build holds separate versions (exp_has_versions) and this CPU can run
// the FMA one (cpu_features.h); what the choice of __exp__D is based on.
bool exp_has_versions();
bool exp_has_hardware_fma();

// The version calls of __exp__D go to now: an expd_exp_version (exp_version_query.h).
int exp_version_in_use();

}  // namespace expd_detail
