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

    add_executable(tovo ${CMAKE_SOURCE_DIR}/src/app/main_linux.cpp
        ${CMAKE_SOURCE_DIR}/src/app/linux_desktop.cpp
        ${CMAKE_SOURCE_DIR}/src/app/linux_visibility.cpp)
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
