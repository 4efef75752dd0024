# Cross build of the Linux program for AArch64 with Debian's cross compiler
# (package g++-aarch64-linux-gnu):
#   cmake -S . -B build/arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
#
# The libraries the tests link (GoogleTest, libvterm) are Debian's arm64
# packages, installed beside the build machine's through multiarch; the
# compiler finds them in /usr/lib/aarch64-linux-gnu by itself. On a build
# machine that is not AArch64, every program built here, the tests and the
# programs they start, runs under qemu-user (package qemu-user), without -L:
# the arm64 C library is the multiarch one, where the kernel's loader path
# expects it.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(aarch64_triple aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${aarch64_triple}-gcc)
set(CMAKE_CXX_COMPILER ${aarch64_triple}-g++)
set(CMAKE_ASM_COMPILER ${aarch64_triple}-gcc)
set(CMAKE_OBJCOPY ${aarch64_triple}-objcopy CACHE FILEPATH "")
set(CMAKE_LIBRARY_ARCHITECTURE ${aarch64_triple})

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)

if(NOT CMAKE_HOST_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
  find_program(SECTORSUM_QEMU_AARCH64 qemu-aarch64 REQUIRED)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${SECTORSUM_QEMU_AARCH64})
endif()
