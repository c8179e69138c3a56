# 64-bit big-endian PowerPC Linux (ELFv1), run under qemu-ppc64.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ppc64)
set(EXPD_CROSS_TRIPLE powerpc64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/cross-common.cmake)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-ppc64 -L /usr/${EXPD_CROSS_TRIPLE})
