# abidiff's status is a bit set: 1 error, 2 usage error, 4 ABI change,
# 8 incompatible ABI change. The ABI is frozen, so any status but 0 fails:
# even a change abidiff deems compatible (a symbol added, a variable grown
# from bool to int) needs the baseline refreshed on purpose.
# No --headers-dir2: with it abidiff filters out changes it cannot place in
# the public header, and a reader's return type changed on one target only
# went through as "1 filtered out".
execute_process(
  COMMAND ${ABIDIFF} ${BASELINE} ${LIBRARY}
  RESULT_VARIABLE status
  OUTPUT_VARIABLE report
  ERROR_VARIABLE report)
message("${report}")
if(NOT status MATCHES "^[0-9]+$")
  message(FATAL_ERROR "abidiff did not run: ${status}")
endif()
if(status)
  message(FATAL_ERROR "abidiff status ${status}: the library's ABI differs from ${BASELINE}; "
                      "refresh the baseline in the same commit only if the change is intended")
endif()
message(STATUS "ABI matches the baseline")
