# The default x86-64 build, its test programs run under qemu-x86_64 on a CPU model with
# AVX2 and FMA but no AVX-512 (Haswell).  The load-time choice must then take the AVX2
# tiles: on a host with AVX-512, where the choice natively takes the AVX-512 tiles, this
# row still runs the AVX2 loop through the public entry point.  Not a cross build: only
# the test programs run under the emulator.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-x86_64 -cpu Haswell)
