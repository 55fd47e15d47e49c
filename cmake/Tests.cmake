# Unit tests: one binary for the core, its test double and the system services of the target.
# Natively each case is its own ctest test; cross-compiled, the binary runs once under Wine.
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

file(GLOB TOVO_SUPPORT_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/support/*.cpp)
file(GLOB TOVO_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/unit/*_test.cpp)
list(APPEND TOVO_TEST_SOURCES ${TOVO_SUPPORT_SOURCES})
add_executable(tovo_unit_tests ${TOVO_TEST_SOURCES})
target_include_directories(tovo_unit_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(tovo_unit_tests PRIVATE tovo_core tovo_sys GTest::gmock GTest::gtest_main)
tovo_warnings(tovo_unit_tests)
target_compile_definitions(tovo_unit_tests PRIVATE TOVO_SOURCE_DIR="${CMAKE_SOURCE_DIR}")

include(GoogleTest)
if(CMAKE_CROSSCOMPILING)
    add_test(NAME wine.unit_tests COMMAND tovo_unit_tests --gtest_brief=1)
    set_tests_properties(wine.unit_tests PROPERTIES TIMEOUT 600)
else()
    gtest_discover_tests(tovo_unit_tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
endif()

# Adapter tests: the real desktop adapters of this platform (real processes, files, a private
# D-Bus, an X server where a test starts one).
file(GLOB TOVO_ADAPTER_TEST_SOURCES CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/tests/unit/${TOVO_PLATFORM}/*_test.cpp)
if(TARGET tovo_adapters AND TOVO_ADAPTER_TEST_SOURCES)
    add_executable(tovo_adapter_tests ${TOVO_ADAPTER_TEST_SOURCES} ${TOVO_SUPPORT_SOURCES})
    target_include_directories(tovo_adapter_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
    target_link_libraries(tovo_adapter_tests PRIVATE tovo_adapters GTest::gmock GTest::gtest_main)
    tovo_warnings(tovo_adapter_tests)
    target_compile_definitions(tovo_adapter_tests PRIVATE TOVO_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    # "...InIsolation" cases only run inside a child process that their parent case starts.
    gtest_discover_tests(tovo_adapter_tests DISCOVERY_TIMEOUT 60 TEST_FILTER "-*InIsolation"
        PROPERTIES TIMEOUT 120 ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
endif()

# The Windows program under Wine (the program, its adapters and a test engine library).
if(CMAKE_CROSSCOMPILING AND WIN32)
    include(${CMAKE_SOURCE_DIR}/tests/win32/Win32Tests.cmake)
endif()

# Further test layers (page tests, end-to-end tests, checks) register themselves here. They run
# once, with the native build.
if(NOT CMAKE_CROSSCOMPILING)
    file(GLOB TOVO_TEST_LAYERS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/*/Tests.cmake)
    foreach(layer IN LISTS TOVO_TEST_LAYERS)
        include(${layer})
    endforeach()
endif()
