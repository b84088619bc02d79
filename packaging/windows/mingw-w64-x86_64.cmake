# SPDX-License-Identifier: MIT
# Cross-compiles for 64-bit Windows with Debian's mingw-w64 (the posix-threads variant, which has
# std::thread and the C++20 headers the program uses). scripts/windows-toolchain copies this file to
# the top of the toolchain prefix it builds, and everything is built with that copy: the prefix is
# the folder the copy lives in. Libraries and packages are looked up in the prefix alone, programs
# on the Linux side, where Debian's Qt of the same version supplies moc, rcc, the QML compilers and
# qsb.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(VELMO_WINDOWS_PREFIX "${CMAKE_CURRENT_LIST_DIR}")
set(CMAKE_FIND_ROOT_PATH "${VELMO_WINDOWS_PREFIX}" /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)

# pkg-config would otherwise hand the Linux libraries' flags to the Windows build.
set(ENV{PKG_CONFIG_LIBDIR} "${VELMO_WINDOWS_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
