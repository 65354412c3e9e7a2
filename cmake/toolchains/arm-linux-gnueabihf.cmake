# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# 32-bit little-endian ARM (hard float), the Android target's ABI family.
set(CMAKE_SYSTEM_PROCESSOR arm)
set(ZELUTILS_TARGET_TRIPLE arm-linux-gnueabihf)
set(ZELUTILS_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
