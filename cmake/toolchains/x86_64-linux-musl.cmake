# x86-64 Linux with musl, statically linked, run natively.
#
# Debian's musl-tools has a C compiler only (musl-gcc) and no C++ runtime for musl.  The
# kernel needs none: its C++ is compiled by musl-g++ (beside this file: the host g++ on
# musl's C headers and libstdc++'s header-only parts) and linked by musl-gcc.  The tests
# are the C ones (EXPD_C_TESTS_ONLY): the known-answer vectors with their flags and
# errno, and the header.  CMAKE_C_FLAGS and CMAKE_CXX_FLAGS stay the user's (-mfma, say).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER musl-gcc)
set(CMAKE_CXX_COMPILER ${CMAKE_CURRENT_LIST_DIR}/musl-g++)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# No C++ program can be linked for musl: configure checks compile only.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(EXPD_C_TESTS_ONLY ON CACHE BOOL "Build only the C tests (no C++ runtime for this C library)")
