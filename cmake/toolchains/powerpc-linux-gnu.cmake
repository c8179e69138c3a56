# 32-bit big-endian PowerPC Linux, hard float, run under qemu-ppc user-mode emulation.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR powerpc)
set(EXPD_CROSS_TRIPLE powerpc-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/cross-common.cmake)
set(CMAKE_C_FLAGS_INIT "-mhard-float")
set(CMAKE_CXX_FLAGS_INIT "-mhard-float")
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-ppc -L /usr/${EXPD_CROSS_TRIPLE})
