# abidiff's status is a bit set: 1 error, 2 usage error, 4 ABI change,
# 8 incompatible ABI change. Errors and incompatible changes fail; a
# compatible change (an addition) is shown and passes.
execute_process(
  COMMAND ${ABIDIFF} --no-added-syms --headers-dir2 ${HEADERS} ${BASELINE} ${LIBRARY}
  RESULT_VARIABLE status
  OUTPUT_VARIABLE report
  ERROR_VARIABLE report)
message("${report}")
if(NOT status MATCHES "^[0-9]+$")
  message(FATAL_ERROR "abidiff did not run: ${status}")
endif()
math(EXPR failing "${status} & 11")
if(failing)
  message(FATAL_ERROR "abidiff status ${status}: the library's ABI is incompatible with ${BASELINE}")
elseif(status)
  message(WARNING "abidiff status ${status}: compatible ABI change; refresh the baseline if intended")
else()
  message(STATUS "ABI matches the baseline")
endif()
