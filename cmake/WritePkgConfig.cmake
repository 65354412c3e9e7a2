# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# Runs at install time, so the paths in zelutils.pc follow the prefix actually
# installed to (cmake --install --prefix). The prefix is the .pc file's own
# directory, ${pcfiledir}, and the way up from it to the prefix, so that a
# prefix moved or unpacked elsewhere still works, as the CMake package does.
# Two cases stay absolute: a directory given absolute (as distributions pass
# them) is named as it is, and the prefix /usr, where a distribution's
# package puts the file and pkg-config must see /usr/include literally to
# leave it out of --cflags (a path through ${pcfiledir} is no system
# directory to it).
# Expects PC_TEMPLATE, PC_OUTPUT, PC_LIBDIR, PC_INCLUDEDIR, PROJECT_DESCRIPTION
# and PROJECT_VERSION.
if(IS_ABSOLUTE "${PC_LIBDIR}" OR CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(ZELUTILS_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH up "${CMAKE_INSTALL_PREFIX}/${PC_LIBDIR}/pkgconfig" "${CMAKE_INSTALL_PREFIX}")
  set(ZELUTILS_PC_PREFIX "\${pcfiledir}/${up}")
  string(REGEX REPLACE "/$" "" ZELUTILS_PC_PREFIX "${ZELUTILS_PC_PREFIX}")
endif()
foreach(kind IN ITEMS LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${PC_${kind}}")
    set(ZELUTILS_PC_${kind} "${PC_${kind}}")
  else()
    set(ZELUTILS_PC_${kind} "\${prefix}/${PC_${kind}}")
  endif()
endforeach()
configure_file("${PC_TEMPLATE}" "${PC_OUTPUT}" @ONLY)
