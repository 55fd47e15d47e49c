# The desktop program: the `tovo` executable and, on Linux, the web process extension it loads
# from the folder "tovo-webext" beside itself.
if(NOT WIN32 AND TARGET tovo_adapters)
    pkg_check_modules(TOVO_WEBEXT REQUIRED IMPORTED_TARGET webkit2gtk-web-extension-4.1)
    add_library(tovo_webext MODULE ${CMAKE_SOURCE_DIR}/src/platform/linux/webext/tovo_webext.c)
    target_link_libraries(tovo_webext PRIVATE PkgConfig::TOVO_WEBEXT)
    target_compile_options(tovo_webext PRIVATE -Wall -Wextra -Werror)
    set_target_properties(tovo_webext PROPERTIES
        OUTPUT_NAME tovo-webext
        LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tovo-webext)
    if(TOVO_SANITIZE)
        # The extension runs inside the engine's own (uninstrumented) web process.
        target_compile_options(tovo_webext PRIVATE -fno-sanitize=all)
        target_link_options(tovo_webext PRIVATE -fno-sanitize=all)
    endif()

    # The entry point and its command-line helpers (src/app/linux_*.cpp).
    file(GLOB TOVO_APP_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/app/linux_*.cpp)
    add_executable(tovo ${CMAKE_SOURCE_DIR}/src/app/main_linux.cpp ${TOVO_APP_SOURCES})
    # The core and the system services call each other: list the pair twice for the linker.
    target_link_libraries(tovo PRIVATE tovo_adapters tovo_core tovo_sys tovo_core tovo_sys)
    set_target_properties(tovo PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
    tovo_warnings(tovo)
    # The toolkit's pkg-config flags export every symbol of the program, and the engine's
    # libraries would bind to our (sanitizer-instrumented) copies of standard-library templates.
    target_link_options(tovo PRIVATE -Wl,--version-script=${CMAKE_SOURCE_DIR}/src/app/tovo.map)
    set_property(TARGET tovo APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/src/app/tovo.map)
    add_dependencies(tovo tovo_webext)
endif()

# Windows: `tovo.exe`, a window-subsystem program with a static runtime. It imports system DLLs
# only; the web engine library ("mb.dll") is loaded by name when the panel is created.
if(WIN32 AND TARGET tovo_adapters)
    # The entry point and its console output (src/app/win32_*.cpp).
    file(GLOB TOVO_WIN32_APP_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/app/win32_*.cpp)
    add_executable(tovo WIN32 ${CMAKE_SOURCE_DIR}/src/app/main_win32.cpp ${TOVO_WIN32_APP_SOURCES})
    target_link_libraries(tovo PRIVATE tovo_adapters tovo_core tovo_sys tovo_core tovo_sys)
    target_link_options(tovo PRIVATE -municode)
    set_target_properties(tovo PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
    tovo_warnings(tovo)
    # Its icon, version information and manifest, and the release archive.
    include(${CMAKE_SOURCE_DIR}/cmake/WindowsRelease.cmake)
endif()
