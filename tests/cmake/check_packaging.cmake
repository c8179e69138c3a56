# The README's install and consume instructions, run as written:
#   cmake -S . -B build -DBUILD_TESTING=OFF && cmake --build build && cmake --install build --prefix P
# then a C program through `cc app.c $(pkg-config --cflags --libs expd)` (no --static) and
# a CMake project through find_package(expd), from P and again after P has been moved;
# both installs carry bin/expd and its manual, and the tool runs from P and from the moved
# P without LD_LIBRARY_PATH (the shared one finds libexpd through $ORIGIN).  A PowerPC
# install is found by a cross consumer through the toolchain file and -DCMAKE_FIND_ROOT_PATH=P.
#   -DSOURCE_DIR=... -DWORK_DIR=... -DGENERATOR=... -DCXX=... -DCC=... [-DCROSS=ON]
cmake_minimum_required(VERSION 3.25)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    string(JOIN " " cmd ${ARGN})
    message(FATAL_ERROR "failed (${rc}): ${cmd}\n${out}\n${err}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()

# A C file built with the flags pkg-config gives for the install in `prefix`, then run.
function(consume_with_pkg_config prefix name)
  file(GLOB pcdir ${prefix}/lib*/pkgconfig)
  run(${CMAKE_COMMAND} -E env "PKG_CONFIG_PATH=${pcdir}" pkg-config --cflags --libs expd)
  string(STRIP "${run_output}" printed)
  # pkg-config writes its flags for a shell (a space in a path as "\ "): split them as a
  # shell would before looking at the paths.
  separate_arguments(flags UNIX_COMMAND "${printed}")
  set(into_prefix OFF)
  foreach(flag IN LISTS flags)
    string(FIND "${flag}" "${prefix}/" at)
    if(flag MATCHES "^-[IL]" AND at EQUAL 2)
      set(into_prefix ON)
    endif()
  endforeach()
  if(NOT into_prefix)
    message(FATAL_ERROR "pkg-config's flags do not point into the install ${prefix}: ${printed}")
  endif()
  run(${CC} -std=c99 -o ${WORK_DIR}/${name} ${SOURCE_DIR}/tests/consumer/consumer.c ${flags})
  run(${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${prefix}/lib:${prefix}/lib64 ${WORK_DIR}/${name})
endfunction()

function(consume_with_find_package prefix name)
  run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/consumer -B ${WORK_DIR}/${name} -G ${GENERATOR}
      -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_C_COMPILER=${CC})
  run(${CMAKE_COMMAND} --build ${WORK_DIR}/${name})
  run(${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${prefix}/lib:${prefix}/lib64 ${WORK_DIR}/${name}/consumer)
endfunction()

# The installed tool runs, computing through the installed library, with no help from the
# environment in finding it.
function(run_installed_tool prefix)
  run(${CMAKE_COMMAND} -E env --unset=LD_LIBRARY_PATH ${prefix}/bin/expd --version)
  if(NOT run_output MATCHES "^expd [0-9]+\\.[0-9]+\\.[0-9]+\n$")
    message(FATAL_ERROR "installed expd --version printed: ${run_output}")
  endif()
  run(${CMAKE_COMMAND} -E env --unset=LD_LIBRARY_PATH ${prefix}/bin/expd eval 0 0)
  if(NOT run_output MATCHES "0x1p\\+0")
    message(FATAL_ERROR "installed expd eval 0 0 printed: ${run_output}")
  endif()
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
foreach(kind IN ITEMS static shared)
  set(build ${WORK_DIR}/${kind}/build)
  set(prefix ${WORK_DIR}/${kind}/prefix)
  if(kind STREQUAL "shared")
    set(options -DBUILD_SHARED_LIBS=ON)
  else()
    set(options -DBUILD_SHARED_LIBS=OFF)
  endif()
  # The default install prefix at configure time: the install's --prefix must win.
  run(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${build} -G ${GENERATOR} -DCMAKE_BUILD_TYPE=Release
      -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_C_COMPILER=${CC} -DBUILD_TESTING=OFF -DEXPD_BUILD_BENCHMARKS=OFF
      -DEXPD_BUILD_TOOLS=ON ${options})
  if(EXISTS ${build}/tests)
    message(FATAL_ERROR "-DBUILD_TESTING=OFF still configured the tests (${build}/tests)")
  endif()
  run(${CMAKE_COMMAND} --build ${build})
  run(${CMAKE_COMMAND} --install ${build} --prefix ${prefix})

  # The tool and its manual, installed beside the library.
  foreach(f bin/expd share/man/man1/expd.1)
    if(NOT EXISTS ${prefix}/${f})
      message(FATAL_ERROR "cmake --install --prefix ${prefix} did not install ${f}")
    endif()
  endforeach()
  run_installed_tool(${prefix})
  if(kind STREQUAL "static")
    file(READ ${prefix}/share/man/man1/expd.1 manual)
    foreach(section "EXIT STATUS" "JSON" "CSV" "STANDARD INPUT")
      if(NOT manual MATCHES "\\.SH [^\n]*${section}")
        message(FATAL_ERROR "expd(1) has no section on ${section}")
      endif()
    endforeach()
  else()
    # The tool's run path is relative to its own directory, never the build tree.
    run(readelf -d ${prefix}/bin/expd)
    if(NOT run_output MATCHES "(RUNPATH|RPATH)[^\n]*\\[\\$ORIGIN/\\.\\./lib(64)?\\]")
      message(FATAL_ERROR "installed expd has no run path $ORIGIN/../lib:\n${run_output}")
    endif()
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

  consume_with_find_package(${prefix} ${kind}/consumer)
  consume_with_pkg_config(${prefix} ${kind}/pc_consumer)
  # Relocatable: the same install, moved, still serves both kinds of consumer.
  file(RENAME ${prefix} ${prefix}-moved)
  run_installed_tool(${prefix}-moved)
  consume_with_find_package(${prefix}-moved ${kind}/consumer-moved)
  consume_with_pkg_config(${prefix}-moved ${kind}/pc_consumer-moved)
endforeach()

# A cross consumer: a PowerPC install outside the sysroot, found through the project's
# toolchain file and -DCMAKE_FIND_ROOT_PATH.
if(CROSS)
  set(toolchain ${SOURCE_DIR}/cmake/toolchains/powerpc-linux-gnu.cmake)
  set(build ${WORK_DIR}/ppc/build)
  set(prefix ${WORK_DIR}/ppc/prefix)
  run(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${build} -G ${GENERATOR} --toolchain ${toolchain}
      -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DEXPD_BUILD_TOOLS=OFF -DEXPD_BUILD_BENCHMARKS=OFF)
  run(${CMAKE_COMMAND} --build ${build})
  run(${CMAKE_COMMAND} --install ${build} --prefix ${prefix})
  run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/consumer -B ${WORK_DIR}/ppc/consumer -G ${GENERATOR}
      --toolchain ${toolchain} -DCMAKE_FIND_ROOT_PATH=${prefix})
  run(${CMAKE_COMMAND} --build ${WORK_DIR}/ppc/consumer)
  run(readelf -h ${WORK_DIR}/ppc/consumer/consumer)
  if(NOT run_output MATCHES "PowerPC")
    message(FATAL_ERROR "the cross consumer is not a PowerPC program:\n${run_output}")
  endif()
  run(qemu-ppc -L /usr/powerpc-linux-gnu ${WORK_DIR}/ppc/consumer/consumer)
endif()
message(STATUS "static and shared installs consumed through find_package and pkg-config, also moved")
