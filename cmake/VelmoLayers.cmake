# SPDX-License-Identifier: MIT
# velmo_layer(<target>)
#
# <target> is the layer of the folder whose CMakeLists.txt calls this (a folder under src/). Its
# headers are included as <folder>/<file>.h, the folder named from src/ ("services/logger.h",
# "ui/common/theme.h"), through an include folder of the target's own that holds that one folder
# alone. A target therefore sees the headers of the layers it links and of no other: an include of a
# layer above it, or of one beside it that it does not link, fails to compile, so the build itself
# keeps every dependency pointing down.
function(velmo_layer target)
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
    set(root ${PROJECT_BINARY_DIR}/layers/${target})
    get_filename_component(parent ${root}/${folder} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${folder} SYMBOLIC)
    target_include_directories(${target} PUBLIC ${root})
endfunction()
