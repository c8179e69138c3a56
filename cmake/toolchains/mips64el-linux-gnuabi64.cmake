# 64-bit little-endian MIPS Linux (MIPS64r2, n64 ABI), run under qemu-mips64el.
#
# qemu's default CPU for this binary ignores writes to the FP control register (rounding
# mode and flags would never change): the MIPS64R2-generic model honours them.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR mips64)
set(EXPD_CROSS_TRIPLE mips64el-linux-gnuabi64)
include(${CMAKE_CURRENT_LIST_DIR}/cross-common.cmake)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-mips64el -cpu MIPS64R2-generic -L /usr/${EXPD_CROSS_TRIPLE})
