# x86-64 Linux with musl, statically linked, run natively.
#
# Debian's musl-tools has a C compiler only (musl-gcc) and no C++ runtime for musl.  The
# kernel needs none: its C++ is compiled with the host g++ against musl's C headers and
# libstdc++'s header-only parts, and linked by musl-gcc.  The tests are the C ones
# (EXPD_C_TESTS_ONLY): the known-answer vectors with their flags and errno, and the header.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER musl-gcc)
set(CMAKE_CXX_COMPILER g++)

execute_process(COMMAND g++ -dumpversion OUTPUT_VARIABLE _expd_gcc_major OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND g++ -print-file-name=include OUTPUT_VARIABLE _expd_gcc_include OUTPUT_STRIP_TRAILING_WHITESPACE)
set(_expd_musl_include /usr/include/x86_64-linux-musl)
# libstdc++'s headers first (they #include_next the C headers), then GCC's, then musl's.
# They were configured for glibc: the compatibility header answers their glibc version tests.
set(CMAKE_CXX_FLAGS_INIT
    "-nostdinc -isystem /usr/include/c++/${_expd_gcc_major} -isystem /usr/include/x86_64-linux-gnu/c++/${_expd_gcc_major} -isystem ${_expd_gcc_include} -isystem ${_expd_musl_include} -include ${CMAKE_CURRENT_LIST_DIR}/musl-libstdcxx-compat.h")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# No C++ program can be linked for musl: configure checks compile only.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(EXPD_C_TESTS_ONLY ON CACHE BOOL "Build only the C tests (no C++ runtime for this C library)")
