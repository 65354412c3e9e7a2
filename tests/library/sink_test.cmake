# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# Runs sink_probe and checks its standard output and error against the sink the
# library was built with. Arguments: -DSINK=none|stderr|android
# -DPROBE=path [-DEMULATOR=list].

# What the sink puts before each diagnostic, as a regular expression.
if(SINK STREQUAL "stderr")
  set(head "zelutils: ")
elseif(SINK STREQUAL "android")
  # Debian's liblog writes "TAG PRIORITY MM-DD HH:MM:SS PID TID TEXT" to stderr.
  set(head "ZelUtils W [0-9][0-9]-[0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9] +[0-9]+ +[0-9]+ ")
elseif(NOT SINK STREQUAL "none")
  message(FATAL_ERROR "unknown SINK '${SINK}'")
endif()

# Runs the probe with ARGN and requires an exit status of 0, an empty stdout,
# and on stderr exactly one whole line per diagnostic in WANT (none for the
# none sink), in that order.
function(expect_diagnostics want)
  execute_process(COMMAND ${EMULATOR} ${PROBE} ${ARGN}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status STREQUAL "0")
    message(FATAL_ERROR "sink_probe ${ARGN} exited with ${status} (bit mask of wrong results)\nstderr:\n${err}")
  endif()
  if(NOT out STREQUAL "")
    message(FATAL_ERROR "sink_probe ${ARGN} wrote to stdout:\n${out}")
  endif()
  if(SINK STREQUAL "none")
    set(want "")
  endif()
  set(lines "")
  if(NOT err STREQUAL "")
    if(NOT err MATCHES "\n$")
      message(FATAL_ERROR "the last line on stderr is not whole:\n[${err}]")
    endif()
    string(REGEX REPLACE "\n$" "" text "${err}")
    string(REPLACE ";" "," text "${text}")
    string(REPLACE "\n" ";" lines "${text}")
  endif()
  list(LENGTH lines count)
  list(LENGTH want want_count)
  if(NOT count EQUAL want_count)
    message(FATAL_ERROR "sink '${SINK}', sink_probe ${ARGN}: ${count} lines on stderr, want ${want_count}:\n[${err}]")
  endif()
  foreach(line diagnostic IN ZIP_LISTS lines want)
    if(NOT line MATCHES "^${head}${diagnostic}$")
      message(FATAL_ERROR "sink '${SINK}', sink_probe ${ARGN}: [${line}] is not the line for [${diagnostic}]")
    endif()
  endforeach()
endfunction()

# One miss and one null read: exactly their two diagnostics.
expect_diagnostics("zel_msg_enum_type=0 string value is not known;Invalid input passed NULL")

# Lines written at once from 8 threads stay whole: 400 of them, each the same.
set(misses "")
foreach(i RANGE 1 400)
  list(APPEND misses "zel_cmd_enum_type=-1 string value is not known")
endforeach()
expect_diagnostics("${misses}" --threads)
message(STATUS "sink '${SINK}': ok")

# A failed write to the sink leaves errno alone.
execute_process(COMMAND ${EMULATOR} ${PROBE} --full-stderr RESULT_VARIABLE status)
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "sink_probe --full-stderr exited with ${status}: errno changed by a failed sink write")
endif()
message(STATUS "errno kept across a failed sink write")
