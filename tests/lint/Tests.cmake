# The core stays platform-free: no toolkit, X11, GLib or Win32 header in its folders.
add_test(NAME lint.core_includes_no_platform_headers
    COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_SOURCE_DIR} -P ${CMAKE_SOURCE_DIR}/tests/lint/core_headers.cmake)
