/* libstdc++'s headers, configured for glibc, read with musl's C headers: musl is no glibc. */
#ifndef __GLIBC_PREREQ
#define __GLIBC_PREREQ(major, minor) 0
#endif
