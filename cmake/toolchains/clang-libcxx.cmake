# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# Native clang++ with LLVM's libc++ and libc++abi (Debian's libc++-14-dev and
# libc++abi-14-dev), the standard library Android links against.
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_CXX_FLAGS_INIT "-stdlib=libc++")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-stdlib=libc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-stdlib=libc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-stdlib=libc++")
