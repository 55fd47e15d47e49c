# Page tests: the launcher page in headless Chromium (Debian's /usr/bin/chromium driven by
# playwright-core from ui/node_modules) with a recording fake bridge. One ctest test per file.
find_program(TOVO_NODE node)
# A test run without them would pass without testing the pages: refuse to configure instead.
if(NOT TOVO_NODE OR NOT EXISTS /usr/bin/chromium OR NOT EXISTS ${CMAKE_SOURCE_DIR}/ui/node_modules/playwright-core)
    message(FATAL_ERROR "The page tests need node, /usr/bin/chromium and ui/node_modules/playwright-core: run scripts/deps")
endif()

file(GLOB _tovo_ui_tests CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/ui/*.test.js)
foreach(_test IN LISTS _tovo_ui_tests)
    get_filename_component(_name ${_test} NAME_WE)
    add_test(NAME ui.${_name}
        COMMAND ${TOVO_NODE} --test --test-concurrency=1 --test-reporter=spec ${_test}
        WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
    # The page files this build made (libraries, style sheets) when they exist; the harness makes
    # its own otherwise.
    set_tests_properties(ui.${_name} PROPERTIES
        TIMEOUT 300
        ENVIRONMENT "TOVO_UI_BUILD=${CMAKE_BINARY_DIR}/ui"
        LABELS ui)
endforeach()

# The main journeys again with the English pack: the same tests, their captions read from it.
foreach(_name dialogs input render search settings hint)
    add_test(NAME ui.en.${_name}
        COMMAND ${TOVO_NODE} --test --test-concurrency=1 --test-reporter=spec ${CMAKE_CURRENT_LIST_DIR}/${_name}.test.js
        WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
    set_tests_properties(ui.en.${_name} PROPERTIES
        TIMEOUT 300
        ENVIRONMENT "TOVO_UI_BUILD=${CMAKE_BINARY_DIR}/ui;TOVO_UI_LANG=en"
        LABELS ui)
endforeach()
