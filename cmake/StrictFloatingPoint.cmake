# expd_strict_floating_point(<target>): the options under which the kernel's steps are
# evaluated exactly as written, whatever CMAKE_<LANG>_FLAGS a consumer passes.
#
# Target options are placed after CMAKE_<LANG>_FLAGS on the compiler's command line,
# so these win over -ffast-math, -ffp-contract=fast, -Ofast and the like:
#   -fno-fast-math      keeps NaN tests, signed zeros and the order of operations;
#   -ffp-contract=off   no a*b+c contracted into a fused multiply-add behind our back;
#   -frounding-math     no transformation that assumes round-to-nearest;
#   -ffp-exception-behavior=maytrap (Clang)  no operation moved to where it could raise
#                       a flag the code as written does not (above the exponent tests
#                       that guard the portable version's plain operations; GCC keeps
#                       -ftrapping-math, which -fno-fast-math restores);
#   SSE2 math on 32-bit x86, where x87 excess precision would double-round.
include_guard(GLOBAL)
include(CheckCXXSourceCompiles)

set(_expd_fp_options "")
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  list(APPEND _expd_fp_options -fno-fast-math -ffp-contract=off)
  # WebAssembly has round-to-nearest only and no flags: Clang ignores the two options
  # about modes and flags there, with a warning each.
  if(NOT CMAKE_SYSTEM_PROCESSOR STREQUAL "wasm32")
    list(APPEND _expd_fp_options -frounding-math)
    if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
      list(APPEND _expd_fp_options -ffp-exception-behavior=maytrap)
    endif()
  endif()
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(i.86|x86|X86|AMD64|x86_64)$" AND CMAKE_SIZEOF_VOID_P EQUAL 4)
    list(APPEND _expd_fp_options -msse2 -mfpmath=sse)
  endif()
elseif(MSVC)
  list(APPEND _expd_fp_options /fp:strict)
else()
  message(FATAL_ERROR "expd: no known strict floating-point options for ${CMAKE_CXX_COMPILER_ID}")
endif()

# The options must actually give IEEE binary64 evaluation on this target.
set(CMAKE_REQUIRED_FLAGS "${CMAKE_CXX_FLAGS}")
list(JOIN _expd_fp_options " " _expd_fp_joined)
string(APPEND CMAKE_REQUIRED_FLAGS " ${_expd_fp_joined}")
check_cxx_source_compiles([[
#include <cfloat>
#if FLT_EVAL_METHOD != 0
#error excess precision
#endif
#if defined(__FAST_MATH__)
#error fast-math still in effect
#endif
int main() { return 0; }
]] EXPD_HAVE_STRICT_BINARY64)
unset(CMAKE_REQUIRED_FLAGS)
if(NOT EXPD_HAVE_STRICT_BINARY64)
  message(FATAL_ERROR "expd: this compiler and target do not evaluate binary64 without excess precision "
                      "under '${_expd_fp_joined}' (x87 arithmetic?); build for SSE2 or a target with IEEE doubles")
endif()

# For experiments only: options placed after the strict ones, e.g. -ffp-contract=fast to
# watch the known-answer vectors catch a contracting build.
set(EXPD_KERNEL_EXTRA_OPTIONS "" CACHE STRING "Extra compile options after the strict floating-point ones (experiments only)")

function(expd_strict_floating_point target)
  target_compile_options(${target} PRIVATE ${_expd_fp_options} ${EXPD_KERNEL_EXTRA_OPTIONS})
endfunction()
