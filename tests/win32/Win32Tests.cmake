# Windows program tests under Wine: the test engine library (never shipped), a recorder program
# for launches, and one test binary that drives tovo.exe and the adapters. The tests that need a
# display carry the label "wine-desktop" (scripts/test runs them inside a virtual X server).
if(NOT (WIN32 AND TARGET tovo))
    return()
endif()

set(TOVO_WIN32_TEST_DIR ${CMAKE_BINARY_DIR}/win32-tests)

add_library(tovo_test_engine SHARED ${CMAKE_CURRENT_LIST_DIR}/test_engine.cpp)
target_include_directories(tovo_test_engine PRIVATE ${CMAKE_SOURCE_DIR}/src)
set_target_properties(tovo_test_engine PROPERTIES OUTPUT_NAME mb PREFIX ""
    RUNTIME_OUTPUT_DIRECTORY ${TOVO_WIN32_TEST_DIR}/engine)
target_compile_options(tovo_test_engine PRIVATE -Wall -Wextra -Werror -Wno-restrict)

add_library(tovo_test_engine_lacking SHARED ${CMAKE_CURRENT_LIST_DIR}/test_engine.cpp)
target_include_directories(tovo_test_engine_lacking PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_compile_definitions(tovo_test_engine_lacking PRIVATE TOVO_TEST_ENGINE_LACKS_CARET)
set_target_properties(tovo_test_engine_lacking PROPERTIES OUTPUT_NAME mb PREFIX ""
    RUNTIME_OUTPUT_DIRECTORY ${TOVO_WIN32_TEST_DIR}/engine-lacking)
target_compile_options(tovo_test_engine_lacking PRIVATE -Wall -Wextra -Werror -Wno-restrict)

add_executable(tovo_recorder ${CMAKE_CURRENT_LIST_DIR}/recorder.cpp)
target_link_options(tovo_recorder PRIVATE -municode)
set_target_properties(tovo_recorder PROPERTIES OUTPUT_NAME recorder
    RUNTIME_OUTPUT_DIRECTORY ${TOVO_WIN32_TEST_DIR})

file(GLOB TOVO_WIN32_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*_test.cpp)
add_executable(tovo_win32_tests ${TOVO_WIN32_TEST_SOURCES} ${CMAKE_CURRENT_LIST_DIR}/program_fixture.cpp
    ${TOVO_SUPPORT_SOURCES})
target_include_directories(tovo_win32_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(tovo_win32_tests PRIVATE tovo_adapters tovo_core tovo_sys version GTest::gmock
    GTest::gtest_main)
tovo_warnings(tovo_win32_tests)
target_compile_definitions(tovo_win32_tests PRIVATE
    TOVO_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    TOVO_EXE="$<TARGET_FILE:tovo>"
    TOVO_TEST_ENGINE="$<TARGET_FILE:tovo_test_engine>"
    TOVO_TEST_ENGINE_LACKING="$<TARGET_FILE:tovo_test_engine_lacking>"
    TOVO_RECORDER="$<TARGET_FILE:tovo_recorder>")
add_dependencies(tovo_win32_tests tovo tovo_test_engine tovo_test_engine_lacking tovo_recorder)

# The program imports system libraries only (static runtime, engine loaded by name).
add_test(NAME win32.imports_system_dlls_only
    COMMAND ${CMAKE_COMMAND} -DEXE=$<TARGET_FILE:tovo> -P ${CMAKE_CURRENT_LIST_DIR}/imports.cmake)
add_test(NAME wine.win32_tests
    COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/run_detached.sh ${CMAKE_CROSSCOMPILING_EMULATOR}
            $<TARGET_FILE:tovo_win32_tests> --gtest_brief=1)
# About 160 s on a quiet machine; twice as long on a loaded one.
set_tests_properties(wine.win32_tests PROPERTIES TIMEOUT 420 LABELS wine-desktop)

# The release archive, unpacked before the Wine tests start the program in it.
set(TOVO_RELEASE_CHECK ${TOVO_WIN32_TEST_DIR}/release-check)
add_test(NAME win32.release_archive_unpacks
    COMMAND ${CMAKE_COMMAND} -DZIP=${TOVO_RELEASE_ZIP} -DOUT=${TOVO_RELEASE_CHECK}
            -DNAME=${TOVO_RELEASE_NAME} -P ${CMAKE_CURRENT_LIST_DIR}/release_archive.cmake)
set_tests_properties(win32.release_archive_unpacks PROPERTIES FIXTURES_SETUP tovo_release)
set_tests_properties(wine.win32_tests PROPERTIES FIXTURES_REQUIRED tovo_release)
target_compile_definitions(tovo_win32_tests PRIVATE
    TOVO_RELEASE_DIR="${TOVO_RELEASE_CHECK}/${TOVO_RELEASE_NAME}")
add_dependencies(tovo_win32_tests tovo_release_zip)

# Icons, the settings window and drops: a program carrying two icon groups (the shared fixture)
# and a stand-in icon helper that hangs, leaves or answers, for the extraction processes.
set(_tovo_icon_fixtures ${CMAKE_SOURCE_DIR}/tests/fixtures/icons)
add_custom_command(
    OUTPUT ${TOVO_WIN32_TEST_DIR}/two_icons_res.o
    COMMAND ${CMAKE_COMMAND} -E make_directory ${TOVO_WIN32_TEST_DIR}
    COMMAND ${CMAKE_RC_COMPILER} -I ${_tovo_icon_fixtures} ${_tovo_icon_fixtures}/two_icons.rc
            -O coff -o ${TOVO_WIN32_TEST_DIR}/two_icons_res.o
    DEPENDS ${_tovo_icon_fixtures}/two_icons.rc ${_tovo_icon_fixtures}/red.ico
            ${_tovo_icon_fixtures}/blue.ico)
add_executable(tovo_two_icons ${_tovo_icon_fixtures}/two_icons.c
    ${TOVO_WIN32_TEST_DIR}/two_icons_res.o)
set_target_properties(tovo_two_icons PROPERTIES OUTPUT_NAME two_icons
    RUNTIME_OUTPUT_DIRECTORY ${TOVO_WIN32_TEST_DIR})
add_executable(tovo_icon_helper_stub ${CMAKE_CURRENT_LIST_DIR}/icon_helper_stub.cpp)
set_target_properties(tovo_icon_helper_stub PROPERTIES OUTPUT_NAME icon_helper_stub
    RUNTIME_OUTPUT_DIRECTORY ${TOVO_WIN32_TEST_DIR})
target_compile_definitions(tovo_win32_tests PRIVATE
    TOVO_TWO_ICONS_EXE="$<TARGET_FILE:tovo_two_icons>"
    TOVO_ICON_FIXTURES="${_tovo_icon_fixtures}"
    TOVO_ICON_HELPER_STUB="$<TARGET_FILE:tovo_icon_helper_stub>")
add_dependencies(tovo_win32_tests tovo_two_icons tovo_icon_helper_stub)
# A library holding only strings, named by the desktop.ini files of the Start menu tests.
add_custom_command(
    OUTPUT ${TOVO_WIN32_TEST_DIR}/shown_names_res.o
    COMMAND ${CMAKE_COMMAND} -E make_directory ${TOVO_WIN32_TEST_DIR}
    COMMAND ${CMAKE_RC_COMPILER} ${CMAKE_CURRENT_LIST_DIR}/shown_names.rc
            -O coff -o ${TOVO_WIN32_TEST_DIR}/shown_names_res.o
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/shown_names.rc)
add_library(tovo_shown_names SHARED ${CMAKE_CURRENT_LIST_DIR}/shown_names_dll.c
    ${TOVO_WIN32_TEST_DIR}/shown_names_res.o)
set_target_properties(tovo_shown_names PROPERTIES OUTPUT_NAME shown_names PREFIX ""
    RUNTIME_OUTPUT_DIRECTORY ${TOVO_WIN32_TEST_DIR}/names)
target_compile_definitions(tovo_win32_tests PRIVATE
    TOVO_SHOWN_NAMES_DLL="$<TARGET_FILE:tovo_shown_names>")
add_dependencies(tovo_win32_tests tovo_shown_names)
# Benchmark of the icon extraction under Wine (bench/win32/icons_bench.cpp; not a test).
add_executable(tovo_win32_icons_bench ${CMAKE_SOURCE_DIR}/bench/win32/icons_bench.cpp)
target_link_libraries(tovo_win32_icons_bench PRIVATE tovo_adapters tovo_core tovo_sys tovo_core)
set_target_properties(tovo_win32_icons_bench PROPERTIES OUTPUT_NAME icons_bench
    RUNTIME_OUTPUT_DIRECTORY ${TOVO_WIN32_TEST_DIR})
tovo_warnings(tovo_win32_icons_bench)
