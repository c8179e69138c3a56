# Builds and installs expd (shared and static) into fresh prefixes, then consumes each
# install from a separate CMake project (find_package) and from a C file (pkg-config).
cmake_minimum_required(VERSION 3.25)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    string(JOIN " " cmd ${ARGN})
    message(FATAL_ERROR "failed (${rc}): ${cmd}\n${out}\n${err}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
foreach(kind IN ITEMS shared static)
  set(build ${WORK_DIR}/${kind}/build)
  set(prefix ${WORK_DIR}/${kind}/prefix)
  if(kind STREQUAL "shared")
    set(shared ON)
  else()
    set(shared OFF)
  endif()
  run(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${build} -G ${GENERATOR} -DCMAKE_BUILD_TYPE=Release
      -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_C_COMPILER=${CC}
      -DBUILD_SHARED_LIBS=${shared} -DEXPD_BUILD_TESTS=OFF -DEXPD_BUILD_TOOLS=OFF
      -DCMAKE_INSTALL_PREFIX=${prefix})
  run(${CMAKE_COMMAND} --build ${build})
  run(${CMAKE_COMMAND} --install ${build})

  if(shared)
    file(GLOB libs ${prefix}/lib*/libexpd.so.*.*.*)
    list(GET libs 0 lib)
    # Only the routine, its array form and its vector variants exported, a SONAME, and
    # libm as the only math dependency.
    run(nm -D --defined-only ${lib})
    string(REGEX MATCHALL "[^\n]*[TtWwi] [^\n]*" exported "${run_output}")
    set(names "")
    foreach(line IN LISTS exported)
      string(REGEX REPLACE ".* " "" name "${line}")
      list(APPEND names ${name})
    endforeach()
    set(others ${names})
    list(FILTER others EXCLUDE REGEX "^(__exp__D|__exp__D_array|_ZGV[a-z]N[0-9]+vv___exp__D)$")
    if(others OR NOT "__exp__D" IN_LIST names OR NOT "__exp__D_array" IN_LIST names)
      message(FATAL_ERROR "shared library exports [${names}], expected __exp__D, __exp__D_array and vector variants")
    endif()
    run(readelf -d ${lib})
    if(NOT run_output MATCHES "SONAME[^\n]*libexpd\\.so\\.0")
      message(FATAL_ERROR "no SONAME libexpd.so.0 in ${lib}:\n${run_output}")
    endif()
    if(NOT run_output MATCHES "NEEDED[^\n]*libm\\.so")
      message(FATAL_ERROR "libexpd does not record libm as needed:\n${run_output}")
    endif()
  endif()

  # CMake consumer.
  run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/consumer -B ${WORK_DIR}/${kind}/consumer -G ${GENERATOR}
      -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_C_COMPILER=${CC})
  run(${CMAKE_COMMAND} --build ${WORK_DIR}/${kind}/consumer)
  run(${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${prefix}/lib:${prefix}/lib64 ${WORK_DIR}/${kind}/consumer/consumer)

  # pkg-config consumer.
  file(GLOB pcdir ${prefix}/lib*/pkgconfig)
  set(pc_flags --cflags --libs)
  if(NOT shared)
    set(pc_flags --static --cflags --libs)
  endif()
  run(${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${pcdir} pkg-config ${pc_flags} expd)
  string(STRIP "${run_output}" flags)
  separate_arguments(flags UNIX_COMMAND "${flags}")
  run(${CC} -std=c99 -o ${WORK_DIR}/${kind}/pc_consumer ${SOURCE_DIR}/tests/consumer/consumer.c ${flags})
  run(${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${prefix}/lib:${prefix}/lib64 ${WORK_DIR}/${kind}/pc_consumer)
endforeach()
message(STATUS "shared and static installs consumed through find_package and pkg-config")
