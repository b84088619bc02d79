# SPDX-License-Identifier: MIT
# Installs the build tree BUILD_DIR under the prefix /usr into a fresh staging folder STAGE, as the
# Debian package would, so the checks look at what a user's machine gets.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${STAGE}")
set(ENV{DESTDIR} "${STAGE}")
execute_process(
    COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix /usr
    RESULT_VARIABLE result
    OUTPUT_VARIABLE output
    ERROR_VARIABLE output)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed (${result}):\n${output}")
endif()
