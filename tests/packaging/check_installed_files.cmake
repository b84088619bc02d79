# SPDX-License-Identifier: MIT
# Compares the files under the staging folder STAGE with the list in EXPECTED: a file that goes
# missing from the installation, or one that appears without being listed, fails.
cmake_minimum_required(VERSION 3.25)
file(STRINGS "${EXPECTED}" expected REGEX "^[^#]")
list(SORT expected)
file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE "${STAGE}" "${STAGE}/*")
list(SORT installed)

set(missing ${expected})
list(REMOVE_ITEM missing ${installed})
set(unexpected ${installed})
list(REMOVE_ITEM unexpected ${expected})

set(report "")
foreach(path IN LISTS missing)
    string(APPEND report "\n  missing:    ${path}")
endforeach()
foreach(path IN LISTS unexpected)
    string(APPEND report "\n  unexpected: ${path}")
endforeach()
if(report)
    message(FATAL_ERROR "The installation differs from ${EXPECTED}:${report}")
endif()
list(LENGTH installed count)
message(STATUS "${count} files installed, as listed")
