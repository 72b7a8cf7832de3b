# SPDX-License-Identifier: Apache-2.0
# Cross build for 64-bit Windows with Debian's MinGW-w64 compiler of the posix
# thread model (std::thread and std::mutex need it). Programs and tests run
# under Wine on the build machine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(servotrim_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${servotrim_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${servotrim_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${servotrim_mingw}-windres)

# Only the cross sysroot: the build machine's glibc headers must never mix in.
set(CMAKE_FIND_ROOT_PATH /usr/${servotrim_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One self-contained .exe: libstdc++, libgcc and winpthread linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# ctest starts each test program through Wine. Debian keeps the 64-bit loader
# outside PATH.
find_program(SERVOTRIM_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(SERVOTRIM_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${SERVOTRIM_WINE})
endif()
