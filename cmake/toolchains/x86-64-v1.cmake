# The default x86-64 build, its test programs run under qemu-x86_64 on a CPU model with
# neither FMA nor AVX2 (Nehalem: SSE4.2 at most).  The load-time choice must then take
# the portable kernel and the scalar array loop; a resolver that picks the FMA version
# anyway dies here of an illegal instruction.  Not a cross build: only the test programs
# run under the emulator.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-x86_64 -cpu Nehalem)
