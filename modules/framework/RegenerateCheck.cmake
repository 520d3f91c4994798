# cmake -DTOOL=... -DINPUT=... -DCOMMITTED=... -DOUT=... -P RegenerateCheck.cmake
# Runs a data tool on its committed input and fails unless the output equals the
# committed data file byte for byte.
execute_process(COMMAND ${TOOL} ${INPUT} ${OUT} RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${TOOL} failed on ${INPUT}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT} ${COMMITTED} RESULT_VARIABLE differs)
file(REMOVE ${OUT})
if(NOT differs EQUAL 0)
  message(FATAL_ERROR "${COMMITTED} is not what ${TOOL} makes of ${INPUT}")
endif()
