# x86-64 Windows, MinGW-w64 GCC cross (posix threads), run under wine64.
#
# Programs are linked statically (C++ runtime, libgcc, winpthread) so that wine needs no
# DLL search path.  Each build has its own throwaway wine prefix under its build
# directory; wine runs headless (no display) and quiet.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(EXPD_CROSS_TRIPLE x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/cross-common.cmake)
# The posix-threads flavour of the compilers (std::thread for the tests).
set(CMAKE_C_COMPILER ${EXPD_CROSS_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${EXPD_CROSS_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${EXPD_CROSS_TRIPLE}-windres)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

find_program(EXPD_WINE64 wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH REQUIRED)
find_program(EXPD_WINESERVER wineserver PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH REQUIRED)
# wine64-run.sh keeps one wine server alive across the test programs.
set(CMAKE_CROSSCOMPILING_EMULATOR env WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix WINEDEBUG=-all DISPLAY=
                                  /bin/sh ${CMAKE_CURRENT_LIST_DIR}/wine64-run.sh ${EXPD_WINESERVER} ${EXPD_WINE64})
