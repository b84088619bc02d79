# SPDX-License-Identifier: MIT
# Every QML module the sources import must come with the Debian package: each import of a Qt module
# in SOURCE_DIR/src/**/*.qml needs its qml6-module-* package among PACKAGES (a ;-list). Debian names
# the packages after the modules (QtQuick.Window -> qml6-module-qtquick-window); the controls' styles
# (QtQuick.Controls.Material and its siblings) live in the package of QtQuick.Controls.
cmake_minimum_required(VERSION 3.25)
file(GLOB_RECURSE qml_files "${SOURCE_DIR}/src/*.qml")
if(NOT qml_files)
    message(FATAL_ERROR "no QML files under ${SOURCE_DIR}/src")
endif()

# Modules that a module loads by itself: QtQuick pulls in QtQml, whose WorkerScript part is a plugin
# of its own (seen in QML_IMPORT_TRACE); the controls are built on the templates, and the Material
# style's combo box and menu import QtQuick.Window (their QML in qml6-module-qtquick-controls).
set(implied_QtQuick QtQml.WorkerScript)
set(implied_QtQuick.Controls QtQuick.Templates QtQuick.Window)

function(is_within module parent out)
    string(FIND "${module}." "${parent}." at)
    if(at EQUAL 0)
        set(${out} TRUE PARENT_SCOPE)
    else()
        set(${out} FALSE PARENT_SCOPE)
    endif()
endfunction()

function(package_of module out)
    is_within(${module} QtQuick.Controls controls)
    if(controls)
        set(module QtQuick.Controls)
    endif()
    string(TOLOWER "qml6-module-${module}" package)
    string(REPLACE "." "-" package "${package}")
    set(${out} ${package} PARENT_SCOPE)
endfunction()

set(report "")
set(checked "")
foreach(file IN LISTS qml_files)
    file(STRINGS "${file}" imports REGEX "^[ \t]*import[ \t]+[A-Za-z]")
    foreach(line IN LISTS imports)
        string(REGEX MATCH "import[ \t]+([A-Za-z0-9_.]+)" _ "${line}")
        set(module "${CMAKE_MATCH_1}")
        # Velmo's own modules are inside the program; QtQml's core is in libQt6Qml, which it links.
        if(module STREQUAL "Velmo" OR module MATCHES "^Velmo\\." OR module STREQUAL "QtQml")
            continue()
        endif()
        set(needed ${module})
        foreach(parent IN ITEMS QtQuick QtQuick.Controls)
            is_within(${module} ${parent} within)
            if(within)
                list(APPEND needed ${implied_${parent}})
            endif()
        endforeach()
        foreach(each IN LISTS needed)
            package_of(${each} package)
            if(package IN_LIST PACKAGES)
                list(APPEND checked "${each} (${package})")
            else()
                file(RELATIVE_PATH where "${SOURCE_DIR}" "${file}")
                string(APPEND report "\n  ${where}: import ${module} needs ${package}")
            endif()
        endforeach()
    endforeach()
endforeach()
if(report)
    message(FATAL_ERROR "QML modules whose package the Debian package does not depend on "
        "(add it to VELMO_QML_MODULE_PACKAGES):${report}")
endif()
list(REMOVE_DUPLICATES checked)
list(JOIN checked ", " checked)
message(STATUS "QML modules with their packages: ${checked}")
