# 32-bit x86 Linux (i686), run on the x86-64 host's own CPU through the target's loader.
#
# No emulator is needed: an x86-64 CPU runs i686 code.  The target's loader is started
# with the cross libraries first and the host's library cache ignored, so a host 32-bit
# libc (multilib) never mixes in; under qemu-i386 it would, and threads hang.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(EXPD_CROSS_TRIPLE i686-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/cross-common.cmake)
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/${EXPD_CROSS_TRIPLE}/lib/ld-linux.so.2 --inhibit-cache
    --library-path /usr/${EXPD_CROSS_TRIPLE}/lib)
