# A bounded fuzz run from a fresh corpus seeded with the known-answer vectors.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/corpus ${WORK_DIR}/artifacts)
execute_process(COMMAND ${SEEDER} ${VECTORS} ${WORK_DIR}/seeds COMMAND_ERROR_IS_FATAL ANY)
execute_process(
  COMMAND ${FUZZER} -max_total_time=${SECONDS} -max_len=17 -print_final_stats=1
          -artifact_prefix=${WORK_DIR}/artifacts/ ${WORK_DIR}/corpus ${WORK_DIR}/seeds
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  file(GLOB found ${WORK_DIR}/artifacts/*)
  message(FATAL_ERROR "fuzzing found a mismatch (exit ${rc}); inputs kept: ${found}")
endif()
