# The notices of the third-party code in the program (packaging/notices.js says what they hold):
# THIRD-PARTY-NOTICES.txt, embedded and shown on the settings page, and on Linux the package's
# Debian copyright file. Included by the root CMakeLists.txt after cmake/UiLibs.cmake, whose lists
# name the bundled files.

# What the pages carry of each npm package, "served name=package/file": the files joined into the
# two library scripts, every embedded file taken straight from ui/node_modules, and the pinyin
# table that ui/tools/page_assets.js makes from pinyin-pro.
set(_tovo_bundled)
foreach(_f IN LISTS TOVO_UI_LIB_FILES)
    list(APPEND _tovo_bundled "ui/js/lib.js=${_f}")
endforeach()
foreach(_f IN LISTS TOVO_UI_ZUI_FILES)
    list(APPEND _tovo_bundled "ui/js/zui.js=${_f}")
endforeach()
foreach(_entry IN LISTS TOVO_EMBED_ENTRIES)
    if(_entry MATCHES "^([^=]+)=${CMAKE_SOURCE_DIR}/ui/node_modules/(.+)$")
        list(APPEND _tovo_bundled "${CMAKE_MATCH_1}=${CMAKE_MATCH_2}")
    endif()
endforeach()
list(APPEND _tovo_bundled "ui/js/lib.js=pinyin-pro")
string(REPLACE ";" "|" _tovo_bundled_arg "${_tovo_bundled}")

set(TOVO_NOTICES ${CMAKE_BINARY_DIR}/THIRD-PARTY-NOTICES.txt)
set(_tovo_notice_outputs ${TOVO_NOTICES})
set(_tovo_notice_args)
if(WIN32)
    set(_tovo_notice_platform windows)
else()
    set(_tovo_notice_platform linux)
    set(TOVO_DEB_COPYRIGHT ${CMAKE_BINARY_DIR}/copyright)
    list(APPEND _tovo_notice_outputs ${TOVO_DEB_COPYRIGHT})
    set(_tovo_notice_args --copyright ${TOVO_DEB_COPYRIGHT})
endif()

find_program(TOVO_NODE_FOR_NOTICES node REQUIRED)
add_custom_command(
    OUTPUT ${_tovo_notice_outputs}
    COMMAND ${TOVO_NODE_FOR_NOTICES} ${CMAKE_SOURCE_DIR}/packaging/notices.js
            --version ${PROJECT_VERSION} --platform ${_tovo_notice_platform}
            --ui ${CMAKE_SOURCE_DIR}/ui --license ${CMAKE_SOURCE_DIR}/LICENSE
            --bundled "${_tovo_bundled_arg}" --notices ${TOVO_NOTICES} ${_tovo_notice_args}
    DEPENDS ${CMAKE_SOURCE_DIR}/packaging/notices.js ${CMAKE_SOURCE_DIR}/LICENSE
            ${CMAKE_SOURCE_DIR}/cmake/UiLibs.cmake
            ${CMAKE_SOURCE_DIR}/ui/package.json ${CMAKE_SOURCE_DIR}/ui/package-lock.json
    COMMENT "Writing the third-party notices"
    VERBATIM)
list(APPEND TOVO_EMBED_ENTRIES "THIRD-PARTY-NOTICES.txt=${TOVO_NOTICES}")

# The Windows program is handed on as its folder: the licence sits beside tovo.exe and the
# notices.
if(WIN32)
    configure_file(${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_BINARY_DIR}/LICENSE COPYONLY)
endif()
