# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# 64-bit big-endian s390x: proves the readers do not depend on host byte order.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(ZELUTILS_TARGET_TRIPLE s390x-linux-gnu)
set(ZELUTILS_QEMU qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
