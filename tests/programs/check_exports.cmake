# Fails unless PROGRAM's dynamic symbol table defines every name of NAMES (comma separated).
execute_process(COMMAND ${NM} -D --defined-only ${PROGRAM}
                OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} could not read ${PROGRAM}")
endif()
string(REPLACE "," ";" names "${NAMES}")
foreach(name IN LISTS names)
  if(NOT symbols MATCHES "[0-9a-f]+ T ${name}\n")
    message(FATAL_ERROR "${PROGRAM} does not export ${name}")
  endif()
endforeach()
