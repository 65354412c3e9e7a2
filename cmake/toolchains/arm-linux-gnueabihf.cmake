# Cross build for arm-linux-gnueabihf with Debian's cross compiler; tests run
# through qemu-user (32-bit little-endian ARM).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)

set(ZELUTILS_TARGET_TRIPLE arm-linux-gnueabihf)
set(CMAKE_C_COMPILER ${ZELUTILS_TARGET_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${ZELUTILS_TARGET_TRIPLE}-g++)

# Debian installs the target's libraries under /usr/<triple>.
set(ZELUTILS_TARGET_ROOT /usr/${ZELUTILS_TARGET_TRIPLE} CACHE PATH "Target libraries for the emulator")
set(CMAKE_FIND_ROOT_PATH ${ZELUTILS_TARGET_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm -L ${ZELUTILS_TARGET_ROOT})
