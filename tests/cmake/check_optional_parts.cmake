# A configure on a machine without the benchmarks' peers says so in one plain status line:
# no CMake warning, nothing on standard error, which a user would read as a failure.
#   -DSOURCE_DIR=... -DWORK_DIR=... -DGENERATOR=... -DCXX=... -DCC=...
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${WORK_DIR}")
execute_process(
  COMMAND ${CMAKE_COMMAND} -S "${SOURCE_DIR}" -B "${WORK_DIR}" -G "${GENERATOR}" "-DCMAKE_CXX_COMPILER=${CXX}"
          "-DCMAKE_C_COMPILER=${CC}" -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(REMOVE_RECURSE "${WORK_DIR}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "configure without Google Benchmark failed (${rc}):\n${out}\n${err}")
endif()
if(NOT err STREQUAL "")
  message(FATAL_ERROR "configure without Google Benchmark wrote to standard error:\n${err}")
endif()
string(REGEX MATCHALL "[^\n]*benchmarks not built[^\n]*" lines "${out}")
list(LENGTH lines count)
if(NOT count EQUAL 1 OR NOT lines MATCHES "^-- benchmarks not built: they need Google Benchmark")
  message(FATAL_ERROR "expected one status line 'benchmarks not built: ...', got:\n${out}")
endif()
