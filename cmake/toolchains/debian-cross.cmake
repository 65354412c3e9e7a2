# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# Shared by the per-target toolchain files: Debian's cross g++ for
# ZELUTILS_TARGET_TRIPLE, with tests run through qemu-user (ZELUTILS_QEMU).
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${ZELUTILS_TARGET_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${ZELUTILS_TARGET_TRIPLE}-g++)

# Debian installs the target's libraries under /usr/<triple>.
set(ZELUTILS_TARGET_ROOT /usr/${ZELUTILS_TARGET_TRIPLE} CACHE PATH "Target libraries for the emulator")
set(CMAKE_FIND_ROOT_PATH ${ZELUTILS_TARGET_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR ${ZELUTILS_QEMU} -L ${ZELUTILS_TARGET_ROOT})
