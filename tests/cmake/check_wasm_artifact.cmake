# The WebAssembly kernel as built: the object format, the routine's entry points defined,
# scalb imported from the C library, and in __exp__D's body the six fused steps as calls
# of the kernel's software fma and one call of scalb; no call of the C library's fma
# anywhere in the kernel.
#   cmake -DOBJDUMP=... -DNM=... -DOBJECTS=a.obj|b.obj -DARCHIVE=libexpd.a -P check_wasm_artifact.cmake
function(tool out)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE text ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR text STREQUAL "")
    string(JOIN " " cmd ${ARGN})
    message(FATAL_ERROR "failed or no output: ${cmd}\n${err}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(count out text regex)
  string(REGEX MATCHALL "${regex}" found "${text}")
  list(LENGTH found n)
  set(${out} ${n} PARENT_SCOPE)
endfunction()

string(REPLACE "|" ";" objects "${OBJECTS}")
set(kernel "")
set(code "")
foreach(file IN LISTS objects)
  tool(text ${OBJDUMP} -dr ${file})
  string(APPEND code "${text}")
  if(file MATCHES "exp_kernel\\.cpp\\.o(bj)?$")
    set(kernel "${text}")
  endif()
endforeach()
if(kernel STREQUAL "")
  message(FATAL_ERROR "no exp_kernel object among ${OBJECTS}")
endif()
if(NOT kernel MATCHES "file format wasm")
  message(FATAL_ERROR "exp_kernel is no WebAssembly object:\n${kernel}")
endif()

# __exp__D's body: from its label to the next function's.
string(FIND "${kernel}" "<__exp__D>:" start)
if(start EQUAL -1)
  message(FATAL_ERROR "no __exp__D in exp_kernel's code")
endif()
string(SUBSTRING "${kernel}" ${start} -1 body)
string(SUBSTRING "${body}" 12 -1 after)
string(REGEX MATCH "\n[0-9a-f]+ <" next "${after}")
if(next)
  string(FIND "${after}" "${next}" end)
  string(SUBSTRING "${after}" 0 ${end} body)
endif()

set(call "R_WASM_FUNCTION_INDEX_LEB[ \t]+")
# soft_fms is the fused multiply-subtract of k*ln2_tail - tail, soft_fma every other step
count(soft_calls "${body}" "${call}_ZN11expd_detail8soft_fm[as]Eddd\\+0")
count(scalb_calls "${body}" "${call}scalb\\+0")
count(fma_calls "${code}" "${call}fma\\+0")
if(NOT soft_calls EQUAL 6 OR NOT scalb_calls EQUAL 1 OR NOT fma_calls EQUAL 0)
  message(FATAL_ERROR "__exp__D calls the software fma ${soft_calls} times and scalb ${scalb_calls} times, and the "
                      "kernel calls the C library's fma ${fma_calls} times; expected 6, 1 and 0\n${body}")
endif()

tool(symbols ${NM} ${ARCHIVE})
foreach(want "T __exp__D" "T __exp__D_array" "U scalb")
  if(NOT symbols MATCHES "(^|\n)[0-9a-f ]* ?${want}\n")
    message(FATAL_ERROR "no '${want}' in the archive's symbols:\n${symbols}")
  endif()
endforeach()
message(STATUS "WebAssembly objects; __exp__D: 6 calls of the software fma, 1 of scalb; no fma of the C library")
