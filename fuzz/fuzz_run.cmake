# One libFuzzer target for a bounded run on a copy of its seed corpus; a finding fails.
# cmake -DTARGET=program -DCORPUS=dir -DWORK=dir -DSECONDS=n -P fuzz_run.cmake
file(REMOVE_RECURSE "${WORK}")
file(COPY "${CORPUS}/" DESTINATION "${WORK}/corpus")
execute_process(COMMAND "${TARGET}" -max_total_time=${SECONDS} -max_len=8192
                        "-artifact_prefix=${WORK}/" "${WORK}/corpus"
                RESULT_VARIABLE rc ERROR_VARIABLE log OUTPUT_VARIABLE out)
string(REGEX MATCH "Done [0-9]+ runs" done "${log}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${TARGET}: a finding (exit ${rc}), kept in ${WORK}:\n${log}")
endif()
message(STATUS "${TARGET}: ${done}, no finding")
