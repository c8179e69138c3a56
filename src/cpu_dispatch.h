// Load-time choice of a version (GNU indirect functions).
//
// The build decides whether the C library resolves indirect functions (EXPD_HAVE_IFUNC:
// glibc on x86-64 ELF) and whether __exp__D has an FMA and a portable version to choose
// from (EXPD_LOAD_TIME_DISPATCH: also the target's flags leave FMA out).  A resolver runs
// while the dynamic linker is still relocating, before any constructor (sanitizer
// runtimes included): it may use the CPU feature builtins and nothing else, and must not
// be instrumented.
#pragma once

#if !defined(EXPD_HAVE_IFUNC)
#define EXPD_HAVE_IFUNC 0
#endif
#if !defined(EXPD_LOAD_TIME_DISPATCH)
#define EXPD_LOAD_TIME_DISPATCH 0
#endif

#if defined(__clang__)
#define EXPD_RESOLVER __attribute__((no_sanitize("address", "undefined", "coverage")))
#else
#define EXPD_RESOLVER __attribute__((no_sanitize("address", "undefined"), no_sanitize_coverage))
#endif
