# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# zelutils_optional_package(RESULT SWITCH PACKAGE DEBIAN_PACKAGE WHAT [PRESENT])
# Sets RESULT to whether a part that needs find_package(PACKAGE) is built.
# SWITCH holds AUTO, ON or OFF: AUTO builds the part when PACKAGE is found and
# otherwise says in one status line what is off and what turns it on; ON fails
# the configure without it. PRESENT (a true value) stands for a PACKAGE that
# the build makes itself, so nothing is looked for.
function(zelutils_optional_package result switch package debian what)
  string(TOUPPER "${${switch}}" wanted)
  if(NOT wanted STREQUAL "AUTO" AND NOT wanted)
    set(${result} OFF PARENT_SCOPE)
    return()
  endif()
  if(ARGV5)
    set(${result} ON PARENT_SCOPE)
    return()
  endif()
  find_package(${package} QUIET)
  if(${package}_FOUND)
    set(${result} ON PARENT_SCOPE)
  elseif(wanted STREQUAL "AUTO")
    message(STATUS "${what}: off, ${package} not found (Debian's ${debian} turns them on)")
    set(${result} OFF PARENT_SCOPE)
  else()
    message(FATAL_ERROR "${switch}=${${switch}}: ${what} need ${package}, which was not found "
                        "(install Debian's ${debian}, or pass -D${switch}=OFF)")
  endif()
endfunction()
