# Copyright 2026 The libzelutils Authors
# SPDX-License-Identifier: Apache-2.0
# 32-bit ARMv7 in Thumb-2, hard float, as Android's armeabi-v7a: clang with
# libc++ for armhf, linked by lld, run under qemu-arm. The C library and the
# start files are Debian's cross ones (/usr/arm-linux-gnueabihf); libc++,
# libc++abi and libunwind are Debian's armhf packages unpacked into
# ZELUTILS_LIBCXX_ROOT by cmake/unpack-armhf-libcxx.sh, so the host's own
# packages stay as they are.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(triple arm-linux-gnueabihf)

set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET ${triple})
set(CMAKE_CXX_COMPILER_TARGET ${triple})

if(NOT ZELUTILS_LIBCXX_ROOT)
  set(ZELUTILS_LIBCXX_ROOT "$ENV{ZELUTILS_LIBCXX_ROOT}")
endif()
if(NOT EXISTS "${ZELUTILS_LIBCXX_ROOT}/usr/lib/llvm-14/include/c++/v1/__config_site")
  # The error stops CMake before it has looked for the generator's build
  # program, and it would then add that it found none ("unable to find a
  # build program corresponding to Ninja"), which is not so: looked for
  # now, it says nothing, and this is the only cause given.
  if(NOT CMAKE_MAKE_PROGRAM AND CMAKE_GENERATOR MATCHES "Ninja")
    find_program(CMAKE_MAKE_PROGRAM NAMES ninja-build ninja samu)
  elseif(NOT CMAKE_MAKE_PROGRAM AND CMAKE_GENERATOR MATCHES "Makefiles")
    find_program(CMAKE_MAKE_PROGRAM NAMES gmake make)
  endif()
  message(FATAL_ERROR "ZELUTILS_LIBCXX_ROOT='${ZELUTILS_LIBCXX_ROOT}' holds no armhf libc++. "
                      "The arm32-libcxx preset needs it unpacked first:\n"
                      "  cmake/unpack-armhf-libcxx.sh build/armhf-libcxx\n"
                      "(or unpack it elsewhere and pass -DZELUTILS_LIBCXX_ROOT=DIR)")
endif()
set(ZELUTILS_LIBCXX_ROOT "${ZELUTILS_LIBCXX_ROOT}" CACHE PATH "Unpacked armhf libc++, libc++abi and libunwind")
set(libcxx_libdir ${ZELUTILS_LIBCXX_ROOT}/usr/lib/${triple})
set(libcxx_llvm_libdir ${ZELUTILS_LIBCXX_ROOT}/usr/lib/llvm-14/lib)

set(arch_flags "-march=armv7-a -mthumb -mfpu=vfpv3-d16 -mfloat-abi=hard")
set(CMAKE_C_FLAGS_INIT "${arch_flags}")
# The target's own libc++ headers; -stdlib=libc++ then matters only at the link.
set(CMAKE_CXX_FLAGS_INIT
    "${arch_flags} -nostdinc++ -isystem ${ZELUTILS_LIBCXX_ROOT}/usr/lib/llvm-14/include/c++/v1")
# The rpath lets qemu's loader find the unpacked libc++ without LD_LIBRARY_PATH.
set(link_flags "-fuse-ld=lld -stdlib=libc++ -L${libcxx_libdir} -L${libcxx_llvm_libdir} -Wl,-rpath,${libcxx_libdir}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${link_flags}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${link_flags}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${link_flags}")

set(CMAKE_FIND_ROOT_PATH /usr/${triple} ${ZELUTILS_LIBCXX_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm -L /usr/${triple})
