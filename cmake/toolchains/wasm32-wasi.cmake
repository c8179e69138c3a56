# WebAssembly (wasm32) with the WASI system interface: Clang 14 with Debian's wasi-libc
# and libc++, linked by wasm-ld, run under Node through wasm32-wasi-run.mjs.
#
# The target has round-to-nearest only, no exception flags, no fused multiply-add
# instruction and no threads; its C library's fenv.h defines FE_TONEAREST alone.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
set(EXPD_WASM ON)
set(CMAKE_C_COMPILER clang-14)
set(CMAKE_CXX_COMPILER clang++-14)
set(CMAKE_C_COMPILER_TARGET wasm32-wasi)
set(CMAKE_CXX_COMPILER_TARGET wasm32-wasi)
set(CMAKE_AR llvm-ar-14)
set(CMAKE_RANLIB llvm-ranlib-14)
set(CMAKE_NM llvm-nm-14)
set(CMAKE_OBJDUMP llvm-objdump-14)
# Debian's libc++ and libc++abi for the target are built without exceptions.
set(CMAKE_CXX_FLAGS_INIT -fno-exceptions)
# wasm-ld's default stack is 64 KiB; the tests' tables want more.
set(CMAKE_EXE_LINKER_FLAGS_INIT -Wl,-z,stack-size=8388608)
# The math functions are in libc.a; libm.a is an empty archive beside it.
set(EXPD_LIBM /usr/lib/wasm32-wasi/libm.a CACHE FILEPATH "")
set(CMAKE_FIND_ROOT_PATH /usr/lib/wasm32-wasi)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/wasm32-wasi/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# Node 18 (Debian 12's) and Node 20 both run the launcher.  --no-warnings keeps
# node:wasi's notice that it is experimental out of the tests' output.  Node 20.20's
# concurrent marking crashes it (SIGSEGV in a property load) as it ends a program whose
# heap grew to the size of the soft fma's hard-case tables; marking on the main thread
# does not.
# The tests read the vectors file by the path compiled into them: its directory is opened
# for every program.
find_program(EXPD_NODE node NO_CMAKE_FIND_ROOT_PATH REQUIRED)
get_filename_component(expd_data_dir ${CMAKE_CURRENT_LIST_DIR}/../../tests/data ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${EXPD_NODE} --no-warnings --no-concurrent-marking ${CMAKE_CURRENT_LIST_DIR}/wasm32-wasi-run.mjs
                                  --dir=${expd_data_dir})
