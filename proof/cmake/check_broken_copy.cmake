# Runs the proof on a copy of src/ with one deliberate fault and expects it to fail with a
# given message: the checks of the proof against the code must catch the fault.
#   -DSOURCE_DIR=<src> -DWORK_DIR=<dir> -DFILE=<header in src> -DFROM=<text> -DTO=<text>
#   -DPROVE=<prove.sh> -DBASH=<bash> -DEXPECT_REGEX=<regex> [-DTAIL=<class>]
file(REMOVE_RECURSE ${WORK_DIR})
file(COPY ${SOURCE_DIR}/ DESTINATION ${WORK_DIR})
file(READ ${WORK_DIR}/${FILE} text)
string(FIND "${text}" "${FROM}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${FILE} no longer contains '${FROM}': update this test's fault")
endif()
string(REPLACE "${FROM}" "${TO}" text "${text}")
file(WRITE ${WORK_DIR}/${FILE} "${text}")
if(NOT DEFINED TAIL)
  set(TAIL 0)
endif()
execute_process(COMMAND ${BASH} ${PROVE} --check --source-dir ${WORK_DIR} ${TAIL}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc EQUAL 0)
  message(FATAL_ERROR "the proof passed on a copy where ${FILE} has '${TO}' for '${FROM}':\n${out}${err}")
endif()
if(NOT "${out}${err}" MATCHES "${EXPECT_REGEX}")
  message(FATAL_ERROR "the proof failed, but not with /${EXPECT_REGEX}/:\n${out}${err}")
endif()
message(STATUS "caught: ${err}")
