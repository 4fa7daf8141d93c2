# Fails when the program at PROGRAM holds a symbol that only tests use: the
# byte-at-a-time reference scanner (ByteScan), the compact encoding
# (encodeCompact) and the joined text pieces (joined). Uses the nm at NM, or
# any nm on the path; says "nm not found" without one.
if(NOT NM OR NOT EXISTS "${NM}")
  find_program(NM nm)
endif()
if(NOT NM)
  message("nm not found: the program's symbols are not looked at")
  return()
endif()
execute_process(COMMAND ${NM} -C ${PROGRAM} RESULT_VARIABLE rc OUTPUT_VARIABLE symbols ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} -C ${PROGRAM}: exit ${rc}\n${err}")
endif()
string(REGEX MATCHALL "[^\n]*(ByteScan|encodeCompact|joined)[^\n]*" found "${symbols}")
if(found)
  list(JOIN found "\n" lines)
  message(FATAL_ERROR "the program holds test code:\n${lines}")
endif()
