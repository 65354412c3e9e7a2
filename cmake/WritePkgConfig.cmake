# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# Runs at install time, so the paths in zelutils.pc follow the prefix actually
# installed to (cmake --install --prefix) and stay absolute: pkg-config then
# recognises a system include directory and leaves it out of --cflags.
# Expects PC_TEMPLATE, PC_OUTPUT, PC_LIBDIR, PC_INCLUDEDIR, PROJECT_DESCRIPTION
# and PROJECT_VERSION.
set(ZELUTILS_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
foreach(kind IN ITEMS LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${PC_${kind}}")
    set(ZELUTILS_PC_${kind} "${PC_${kind}}")
  else()
    set(ZELUTILS_PC_${kind} "\${prefix}/${PC_${kind}}")
  endif()
endforeach()
configure_file("${PC_TEMPLATE}" "${PC_OUTPUT}" @ONLY)
