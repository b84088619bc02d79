# SPDX-License-Identifier: MIT
# velmo_add_test(NAME <name> SOURCES <files...> [LIBS <targets...>] [TIMEOUT <seconds>] [LABELS <labels...>])
# Every test links velmo_test_support (and through it the layers below the screen); LIBS adds what else it needs.
#
# One QtTest executable per behaviour area, run headless by CTest on Qt's offscreen platform and its
# software Quick renderer, and every test gets configuration and temporary folders of its own so
# nothing it writes outlives it or touches the user's.
# A test's own code needs no more than -Og where the build optimises: the code under test keeps the
# build's level, and a test executable then compiles a fifth to a third faster (most of its time goes
# into the coroutines' and Qt Test's generated code). Qt's per-target compiler output for moc is
# next to empty and needs no precompiled header, whose loading alone takes seconds.
function(velmo_optimise_test_code target)
    target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo,Release>:-Og>)
    set_source_files_properties("${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp"
        TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()

function(velmo_add_test)
    cmake_parse_arguments(ARG "" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 120)
    endif()
    add_executable(${ARG_NAME} ${ARG_SOURCES})
    target_link_libraries(${ARG_NAME} PRIVATE velmo_test_support ${ARG_LIBS})
    velmo_optimise_test_code(${ARG_NAME})
    # The precompiled header fits only executables of its own folder: Qt Test names the folder in a
    # definition.
    get_target_property(support_dir velmo_test_support SOURCE_DIR)
    if(support_dir STREQUAL CMAKE_CURRENT_SOURCE_DIR)
        velmo_reuse_precompiled_headers(${ARG_NAME} velmo_test_support)
    endif()
    target_compile_definitions(${ARG_NAME} PRIVATE
        VELMO_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
        VELMO_BINARY_DIR="${PROJECT_BINARY_DIR}")
    set(sandbox "${CMAKE_CURRENT_BINARY_DIR}/sandbox/${ARG_NAME}")
    file(MAKE_DIRECTORY "${sandbox}/config" "${sandbox}/tmp" "${sandbox}/home" "${sandbox}/runtime")
    # The user's runtime folder is where Velmo's own socket goes: one of the test's own, as Qt wants
    # it (the owner's only), keeps what a test leaves there out of the person's.
    file(CHMOD "${sandbox}/runtime" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
    add_test(NAME ${ARG_NAME} COMMAND ${ARG_NAME})
    set_tests_properties(${ARG_NAME} PROPERTIES
        TIMEOUT ${ARG_TIMEOUT}
        LABELS "${ARG_LABELS}"
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_QUICK_BACKEND=software;XDG_CONFIG_HOME=${sandbox}/config;TMPDIR=${sandbox}/tmp;HOME=${sandbox}/home;XDG_RUNTIME_DIR=${sandbox}/runtime;QT_LOGGING_RULES=qt.qpa.*=false")
endfunction()

# velmo_add_opengl_test(NAME <name> TARGET <test executable> [TIMEOUT <seconds>])
# Runs a test executable a second time as the program runs on a desktop: on a virtual display (Xvfb,
# through xvfb-run) with Qt Quick's default renderer, OpenGL. VELMO_TEST_RENDERER tells the test
# which renderer to expect, so a silent fallback to another fails it. Under the sanitizers the leak
# check is off in this run only: on a virtual display the system's libraries leak (libdbus, and Mesa's
# driver, unloaded before the check can name it); the offscreen run of the same executable keeps it.
function(velmo_add_opengl_test)
    cmake_parse_arguments(ARG "" "NAME;TARGET;TIMEOUT" "" ${ARGN})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 120)
    endif()
    set(sandbox "${CMAKE_CURRENT_BINARY_DIR}/sandbox/${ARG_NAME}")
    file(MAKE_DIRECTORY "${sandbox}/config" "${sandbox}/tmp" "${sandbox}/home")
    add_test(NAME ${ARG_NAME}
        COMMAND xvfb-run --auto-servernum --server-args=-screen\ 0\ 1280x1024x24\ -nolisten\ tcp
            $<TARGET_FILE:${ARG_TARGET}>)
    set_tests_properties(${ARG_NAME} PROPERTIES
        TIMEOUT ${ARG_TIMEOUT}
        ENVIRONMENT "VELMO_TEST_RENDERER=opengl;LSAN_OPTIONS=detect_leaks=0;QT_QPA_PLATFORM=xcb;XDG_CONFIG_HOME=${sandbox}/config;TMPDIR=${sandbox}/tmp;HOME=${sandbox}/home;QT_LOGGING_RULES=qt.qpa.*=false")
endfunction()
