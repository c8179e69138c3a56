# Inspects the kernel's object files, a shared build of it and the static archive with binutils.
function(tool out)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE text ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    string(JOIN " " cmd ${ARGN})
    message(FATAL_ERROR "failed: ${cmd}\n${err}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The sorted names of the symbols that `nm ARGN` lists as defined with a type letter in
# the character class `types`.
function(defined_symbols out types)
  tool(listing ${NM} ${ARGN})
  string(REGEX MATCHALL "[0-9a-f]+ [${types}] [^\n]+" defined "${listing}")
  set(names "")
  foreach(line IN LISTS defined)
    string(REGEX REPLACE "^[0-9a-f]+ [A-Za-z] " "" name "${line}")
    list(APPEND names ${name})
  endforeach()
  list(SORT names)
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

function(expect text regex what)
  if(NOT text MATCHES "${regex}")
    message(FATAL_ERROR "${what}: no match for '${regex}' in\n${text}")
  endif()
endfunction()

# OBJECTS: the library's object files; the kernel's steps are in exp_kernel's, and in
# exp_kernel_fma's where the build has an FMA version beside the portable one.
string(REPLACE "|" ";" objects "${OBJECTS}")
list(FILTER objects EXCLUDE REGEX "^$")
set(OBJECT "")
set(kernel_objects "")
foreach(file IN LISTS objects)
  if(file MATCHES "exp_kernel\\.cpp\\.o(bj)?$")
    set(OBJECT ${file})
  endif()
  if(file MATCHES "exp_kernel(_fma)?\\.cpp\\.o(bj)?$")
    list(APPEND kernel_objects ${file})
  endif()
endforeach()
if(NOT OBJECT)
  message(FATAL_ERROR "no exp_kernel object among ${objects}")
endif()

# The six fused multiply-adds of the steps, over every kernel object: as the target's
# instructions (EXPECT_FMA_INSTRUCTIONS of FMA_REGEX), as calls of the kernel's software
# fma (EXPECT_SOFT_FMA_CALLS: x86 and 32-bit Arm without the instruction), or as calls of
# libm's fma (EXPECT_FMA_CALLS relocations against fma, or of FMA_CALL_REGEX where a call
# carries more than one).  More instructions mean the compiler contracted something;
# fewer, or calls where instructions are due, that a fused step became something else.
# A build with the run-time choice holds two versions: 6 instructions and 6 software-fma calls.
function(check_fused_steps relocation)
  if(NOT FMA_CALL_REGEX)
    set(FMA_CALL_REGEX "${relocation}[ \t]+fma(@[A-Za-z_0-9.]+)?([-+]0x[0-9a-f]+)?\n")
  endif()
  set(soft_call_regex "${relocation}[ \t]+_ZN11expd_detail8soft_fmaEddd(\\.[A-Za-z_0-9.]+)?([-+]0x[0-9a-f]+)?\n")
  set(code "")
  foreach(file IN LISTS kernel_objects)
    tool(text ${OBJDUMP} -dr ${file})
    string(APPEND code "${text}")
  endforeach()
  string(REGEX MATCHALL "${FMA_REGEX}" fmas "${code}")
  list(LENGTH fmas count)
  string(REGEX MATCHALL "${soft_call_regex}" soft_calls "${code}")
  list(LENGTH soft_calls soft_count)
  string(REGEX MATCHALL "${FMA_CALL_REGEX}" calls "${code}")
  list(LENGTH calls call_count)
  if(NOT count EQUAL EXPECT_FMA_INSTRUCTIONS OR NOT soft_count EQUAL EXPECT_SOFT_FMA_CALLS
     OR NOT call_count EQUAL EXPECT_FMA_CALLS)
    message(FATAL_ERROR "the kernel holds ${count} fused multiply-add instructions, ${soft_count} calls of its software "
                        "fma and ${call_count} of libm's fma; expected ${EXPECT_FMA_INSTRUCTIONS}, "
                        "${EXPECT_SOFT_FMA_CALLS} and ${EXPECT_FMA_CALLS}\n${code}")
  endif()
  message(STATUS "${count} fused multiply-add instructions, ${soft_count} calls of the software fma and ${call_count} "
                 "of libm's fma, as the steps require")
endfunction()

# PE (Windows): no ELF to read.  The objects' format and machine (EXPECT_MACHINE, as
# objdump names the format), the defined and the imported function, and the six fused
# steps; the DLL's export table is not checked (the MinGW linker exports every global
# symbol of a DLL without dllexport).
if(EXPECT_FORMAT STREQUAL "pe")
  foreach(file IN ITEMS ${objects} ${SHARED})
    tool(header ${OBJDUMP} -f ${file})
    expect("${header}" "file format ${EXPECT_MACHINE}" "${file}: object format")
  endforeach()
  tool(symbols ${NM} ${OBJECT})
  expect("${symbols}" "[0-9a-f]+ T __exp__D\n" "__exp__D defined in the object")
  expect("${symbols}" "[ \t]+U ${EXPECT_SCALING}\n" "${EXPECT_SCALING} imported, not defined")
  check_fused_steps("IMAGE_REL_[A-Z0-9_]+")
  message(STATUS "PE artifact checks passed for ${OBJECT} and ${SHARED}; export table not checked")
  return()
endif()

foreach(file IN ITEMS ${objects} ${SHARED})
  tool(header ${READELF} -h ${file})
  expect("${header}" "Class:[ \t]+${EXPECT_CLASS}" "${file}: ELF class")
  expect("${header}" "Data:[^\n]*${EXPECT_DATA} endian" "${file}: byte order")
  expect("${header}" "Machine:[ \t]+[^\n]*${EXPECT_MACHINE}" "${file}: machine")
  # The floating-point ABI, where the target records it in the header flags or the
  # attributes.  Objects without floating-point code (another target's SIMD file) carry
  # no FP tag.
  if(EXPECT_FP_ABI AND (file STREQUAL OBJECT OR file STREQUAL SHARED))
    tool(attributes ${READELF} -A ${file})
    expect("${header}${attributes}" "${EXPECT_FP_ABI}" "${file}: floating-point ABI")
  endif()
endforeach()

# Position-independent: the shared object needs no text relocations.
tool(dynamic ${READELF} -d ${SHARED})
if(dynamic MATCHES "TEXTREL")
  message(FATAL_ERROR "${SHARED} has text relocations: the kernel was not compiled position-independent")
endif()

tool(symbols ${NM} ${OBJECT})
# T: a plain function; i: an indirect function bound at load time to one of its versions;
# D where a function's symbol names its descriptor (64-bit PowerPC ELFv1: FUNCTION_SYMBOL_TYPES).
if(NOT FUNCTION_SYMBOL_TYPES)
  set(FUNCTION_SYMBOL_TYPES "Ti")
endif()
expect("${symbols}" "[0-9a-f]+ [${FUNCTION_SYMBOL_TYPES}] __exp__D\n" "__exp__D defined in the object")
expect("${symbols}" "[ \t]+U ${EXPECT_SCALING}\n" "${EXPECT_SCALING} imported, not defined")
defined_symbols(exported "TtWwiDdBbRr" -D --defined-only ${SHARED})
string(REPLACE "|" ";" expected "${EXPECT_EXPORTS}")
list(SORT expected)
if(NOT exported STREQUAL expected)
  message(FATAL_ERROR "${SHARED} exports [${exported}], expected [${expected}]")
endif()

# The static archive (ARCHIVE, where the build localizes its internal symbols): its
# defined global symbols are the exported names and nothing else.
if(ARCHIVE)
  defined_symbols(archive_globals "A-Za-z" -g --defined-only ${ARCHIVE})
  set(archive_expected ${expected})
  list(FILTER archive_expected EXCLUDE REGEX "^_(init|fini)$")  # the C library's, in a shared object only
  if(NOT archive_globals STREQUAL archive_expected)
    message(FATAL_ERROR "${ARCHIVE} defines the global symbols [${archive_globals}], expected [${archive_expected}]")
  endif()
  # No section groups left: a consumer holding the same inline function in a group of the
  # same name would make the linker discard the archive's copy, which its local symbols
  # still point to.
  tool(sections ${READELF} -SW ${ARCHIVE})
  if(sections MATCHES "[ \t]GROUP[ \t]")
    message(FATAL_ERROR "${ARCHIVE} still holds section groups:\n${sections}")
  endif()
endif()

check_fused_steps("R_[A-Z0-9_]+")
message(STATUS "artifact checks passed for ${OBJECT}, ${SHARED} and ${ARCHIVE}")
