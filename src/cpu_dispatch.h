// Load-time choice of a version (GNU indirect functions) on x86-64.
//
// A resolver runs while the dynamic linker is still relocating, before any constructor
// (sanitizer runtimes included): it may use the CPU feature builtins and nothing else,
// and must not be instrumented.
#pragma once

#if defined(__x86_64__) && defined(__ELF__) && defined(__GNUC__)
#define EXPD_HAVE_IFUNC 1
#else
#define EXPD_HAVE_IFUNC 0
#endif

#if defined(__clang__)
#define EXPD_RESOLVER __attribute__((no_sanitize("address", "undefined", "coverage")))
#else
#define EXPD_RESOLVER __attribute__((no_sanitize("address", "undefined"), no_sanitize_coverage))
#endif
