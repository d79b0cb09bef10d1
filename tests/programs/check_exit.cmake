# Runs PROGRAM with ARGUMENT and fails unless it exits with STATUS and its standard error
# holds ERROR_TEXT.
execute_process(COMMAND ${PROGRAM} ${ARGUMENT}
                RESULT_VARIABLE status ERROR_VARIABLE errors OUTPUT_VARIABLE output)
if(NOT status EQUAL STATUS)
  message(FATAL_ERROR "${PROGRAM} exited with ${status}, expected ${STATUS}")
endif()
string(FIND "${errors}" "${ERROR_TEXT}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "standard error lacks \"${ERROR_TEXT}\": ${errors}")
endif()
