# The core stays platform-free: no toolkit, X11, GLib or Win32 header in its folders.
add_test(NAME lint.core_includes_no_platform_headers
    COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_SOURCE_DIR} -P ${CMAKE_SOURCE_DIR}/tests/lint/core_headers.cmake)
# Includes follow the floors: no room includes a higher one, adapters include only the ports.
add_test(NAME lint.includes_follow_the_floors
    COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_SOURCE_DIR} -P ${CMAKE_SOURCE_DIR}/tests/lint/floors.cmake)
