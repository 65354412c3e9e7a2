# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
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
  message(FATAL_ERROR "abidiff status ${status}: the library's ABI differs from ${BASELINE}. "
                      "Only if the change is intended, refresh it in the same commit with "
                      "`cmake --build ${BUILD_DIR} --target zelutils_abi_baseline`, review it "
                      "with `abidiff OLD NEW` and put that summary in the commit message "
                      "(CONTRIBUTING.md, \"Refreshing the ABI baselines\")")
endif()
message(STATUS "ABI matches the baseline")
