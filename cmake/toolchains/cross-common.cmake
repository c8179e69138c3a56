# Shared by the Debian cross toolchains: compilers, sysroot and search rules.
set(CMAKE_C_COMPILER ${EXPD_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${EXPD_CROSS_TRIPLE}-g++)
# The sysroot is appended, so that a consumer's -DCMAKE_FIND_ROOT_PATH=<install prefix>
# finds an expd installed outside it.
if(NOT "/usr/${EXPD_CROSS_TRIPLE}" IN_LIST CMAKE_FIND_ROOT_PATH)
  list(APPEND CMAKE_FIND_ROOT_PATH /usr/${EXPD_CROSS_TRIPLE})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Keep host .pc files (MPFR) out of the target build.
set(ENV{PKG_CONFIG_LIBDIR} /usr/${EXPD_CROSS_TRIPLE}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
