# 32-bit Arm Linux, hard float (Debian's armhf: ARMv7-A, VFPv3-D16, Thumb-2), run under
# qemu-arm.  VFPv3 has no fused multiply-add: the steps' fma are libm calls.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(EXPD_CROSS_TRIPLE arm-linux-gnueabihf)
include(${CMAKE_CURRENT_LIST_DIR}/cross-common.cmake)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm -L /usr/${EXPD_CROSS_TRIPLE})
