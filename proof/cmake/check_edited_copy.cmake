# Runs the proof on a copy of src/ with one edit of the code, regenerating the model from
# the edited steps.  Either the proof must fail with a given message (an edit that makes
# the code less accurate than its stated bound, or that the lemmas do not cover), or it
# must pass and the generated record must show a given operation (an edit the proof
# follows).  Each test has its own copy and its own model directory.
#   -DSOURCE_DIR=<src> -DWORK_DIR=<dir> -DFILE=<header in src> -DFROM=<text> -DTO=<text>
#   -DPROVE=<prove.sh> -DBASH=<bash> [-DTAIL=<class>] [-DROUNDING=<mode>]
#   -DEXPECT_REGEX=<regex>   the proof fails with this message
#   -DRECORD_REGEX=<regex>   or: the proof passes and the record matches this
#   [-DCHECK=OFF]            with RECORD_REGEX: prove without comparing to the stated figure
#   [-DCOARSE=ON]            prove at the coarser resolution (prove.sh --coarse)
#   [-DBOUND=<figure>]       the figure --check compares with (prove.sh --bound)
#   [-DSAME_AS=<emitter>]    with RECORD_REGEX: the record and the Gappa model must be those
#                            the emitter of the unedited sources writes
# With no FROM the copy is the unedited code: the control of the edits proved the same way.
# FROM and TO may hold several edits separated by @NEXT@ (the n-th FROM becomes the n-th
# TO); @SEMI@ stands for a semicolon, which a CMake argument cannot carry.
file(REMOVE_RECURSE ${WORK_DIR})
file(COPY ${SOURCE_DIR}/ DESTINATION ${WORK_DIR}/src)
file(READ ${WORK_DIR}/src/${FILE} text)
string(REPLACE "@NEXT@" ";" from_list "${FROM}")
string(REPLACE "@NEXT@" ";" to_list "${TO}")
string(ASCII 59 semicolon)
if(FROM STREQUAL "")
  set(from_list "")
  set(to_list "")
endif()
foreach(from to IN ZIP_LISTS from_list to_list)
  string(REPLACE "@SEMI@" "${semicolon}" from "${from}")
  string(REPLACE "@SEMI@" "${semicolon}" to "${to}")
  string(FIND "${text}" "${from}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${FILE} no longer contains '${from}': update this test's edit")
  endif()
  string(REPLACE "${from}" "${to}" text "${text}")
endforeach()
file(WRITE ${WORK_DIR}/src/${FILE} "${text}")
if(NOT DEFINED TAIL)
  set(TAIL 0)
endif()
if(NOT DEFINED ROUNDING)
  set(ROUNDING nearest)
endif()
set(check_option --check)
if(DEFINED CHECK AND NOT CHECK)
  set(check_option "")
endif()
set(coarse_option "")
if(COARSE)
  set(coarse_option --coarse)
endif()
if(DEFINED BOUND)
  list(APPEND coarse_option --bound ${BOUND})
endif()
execute_process(COMMAND ${BASH} ${PROVE} ${check_option} ${coarse_option} --rounding ${ROUNDING} --source-dir ${WORK_DIR}/src
                        --model-out ${WORK_DIR}/model ${TAIL}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(DEFINED RECORD_REGEX)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the proof failed on a copy where ${FILE} has '${TO}' for '${FROM}':\n${out}${err}")
  endif()
  file(READ ${WORK_DIR}/model/record.txt record)
  if(NOT record MATCHES "${RECORD_REGEX}")
    message(FATAL_ERROR "the generated record does not show /${RECORD_REGEX}/:\n${record}")
  endif()
  if(DEFINED SAME_AS)
    file(MAKE_DIRECTORY ${WORK_DIR}/unedited)
    execute_process(COMMAND ${SAME_AS} ${WORK_DIR}/unedited RESULT_VARIABLE emitted)
    if(NOT emitted EQUAL 0)
      message(FATAL_ERROR "the emitter of the unedited sources failed")
    endif()
    foreach(generated record.txt evaluation.g form.sollya)
      file(READ ${WORK_DIR}/unedited/${generated} unedited)
      file(READ ${WORK_DIR}/model/${generated} edited)
      if(NOT edited STREQUAL unedited)
        message(FATAL_ERROR "the edited copy's ${generated} differs from the unedited one's:\n${edited}")
      endif()
    endforeach()
  endif()
  message(STATUS "proved on the edited copy: ${out}")
  return()
endif()
if(rc EQUAL 0)
  message(FATAL_ERROR "the proof passed on a copy where ${FILE} has '${TO}' for '${FROM}':\n${out}${err}")
endif()
if(NOT "${out}${err}" MATCHES "${EXPECT_REGEX}")
  message(FATAL_ERROR "the proof failed, but not with /${EXPECT_REGEX}/:\n${out}${err}")
endif()
message(STATUS "caught: ${err}")
