# SPDX-License-Identifier: MIT
# velmo_add_qml_module(<target> URI <uri> [NO_PLUGIN] [SOURCES <files...>] [QML_FILES <files...>]
#                      [SINGLETONS <qml files...>] [LINKS <targets...>] [IMPORTS <uris...>])
#
# One feature of the screen as one static library and one QML module: its QML files beside the C++
# items they use, at qrc:/<uri as a path>/<File>.qml, imported by URI. The module's plugin is a static
# library too (<target>plugin); linking it is all a program needs for the engine to find the module's
# types when QML first imports it, provided the engine looks for modules under qrc:/. A module of QML
# files alone needs no plugin (NO_PLUGIN).
#
# A C++ item class that QML can create cannot be final: QML's element wrapper derives from it.

# The QML compiled ahead of time into C++ is Qt's generated code: the sanitizer build leaves it to the
# engine at run time rather than build it a second time with the checks, which takes it minutes.
set(velmo_qml_cache_option)
if(NOT VELMO_QML_AHEAD_OF_TIME)
    set(velmo_qml_cache_option NO_CACHEGEN)
endif()

function(velmo_add_qml_module target)
    cmake_parse_arguments(ARG "NO_PLUGIN" "URI" "SOURCES;QML_FILES;SINGLETONS;LINKS;IMPORTS" ${ARGN})
    add_library(${target} STATIC)
    target_link_libraries(${target} PUBLIC ${ARG_LINKS} Qt6::Quick Qt6::Qml)
    # The generated type registration includes the items' headers by bare name; the module's own code
    # includes them as ui/<folder>/<file>.h, like every other layer.
    velmo_layer(${target})
    target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    if(ARG_SINGLETONS)
        set_source_files_properties(${ARG_SINGLETONS} PROPERTIES QT_QML_SINGLETON_TYPE TRUE)
    endif()
    string(REPLACE "." "/" module_path "${ARG_URI}")
    set(sources)
    if(ARG_SOURCES)
        set(sources SOURCES ${ARG_SOURCES})
    endif()
    set(plugin)
    if(ARG_NO_PLUGIN)
        set(plugin NO_PLUGIN)
    endif()
    qt_add_qml_module(${target}
        URI ${ARG_URI}
        VERSION 1.0
        RESOURCE_PREFIX /
        # Ends in the module's target path, as qmllint and the other tools expect: -I <build>/qml
        OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/qml/${module_path}
        ${sources}
        QML_FILES ${ARG_QML_FILES}
        # The C++ items derive from Qt Quick's: tools read its types to know theirs
        DEPENDENCIES QtQuick ${ARG_IMPORTS}
        ${plugin}
        ${velmo_qml_cache_option}
    )
    if(ARG_SOURCES)
        velmo_precompile_headers(${target} QUICK)
    endif()
endfunction()
