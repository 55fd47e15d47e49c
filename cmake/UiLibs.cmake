# The page libraries, joined into the one script the pages load ("ui/js/lib.js").
#
# Included by the root CMakeLists.txt: adds a build step that writes ${CMAKE_BINARY_DIR}/ui/js/lib.js
# from the packages installed in ui/node_modules (scripts/deps runs `npm ci` there) and appends it
# to TOVO_EMBED_ENTRIES. Run with `cmake -DOUTPUT=<file> -DINPUTS=<a|b|...> -P UiLibs.cmake` it is
# the join step itself. The page tests read the list below, so it is the only place that names the
# files and their order.

# Order matters: ZUI and its sortable plug-in need jQuery; Less comes last.
set(TOVO_UI_LIB_FILES
    jquery/dist/jquery.min.js
    zui/dist/js/zui.min.js
    zui/dist/lib/sortable/zui.sortable.min.js
    less/dist/less.min.js)

if(CMAKE_SCRIPT_MODE_FILE)
    # Join step. Each file is followed by ";" and a line feed: minified files may end without a
    # semicolon, and the next one may begin with "+function(...)".
    get_filename_component(_dir "${OUTPUT}" DIRECTORY)
    file(MAKE_DIRECTORY "${_dir}")
    file(WRITE "${OUTPUT}.part" "")
    string(REPLACE "|" ";" _inputs "${INPUTS}")
    foreach(_f IN LISTS _inputs)
        if(NOT EXISTS "${_f}")
            message(FATAL_ERROR "page library missing: ${_f} (run scripts/deps)")
        endif()
        file(READ "${_f}" _text)
        file(APPEND "${OUTPUT}.part" "${_text}\n;\n")
    endforeach()
    file(RENAME "${OUTPUT}.part" "${OUTPUT}")
    return()
endif()

set(_tovo_ui_modules ${CMAKE_SOURCE_DIR}/ui/node_modules)
set(_tovo_ui_lib_inputs)
foreach(_f IN LISTS TOVO_UI_LIB_FILES)
    list(APPEND _tovo_ui_lib_inputs ${_tovo_ui_modules}/${_f})
endforeach()

if(NOT EXISTS ${_tovo_ui_modules}/jquery/dist/jquery.min.js)
    message(WARNING "ui/node_modules is missing: the pages are built without their libraries (run scripts/deps)")
else()
    set(_tovo_ui_lib ${CMAKE_BINARY_DIR}/ui/js/lib.js)
    string(REPLACE ";" "|" _tovo_ui_lib_arg "${_tovo_ui_lib_inputs}")
    add_custom_command(
        OUTPUT ${_tovo_ui_lib}
        COMMAND ${CMAKE_COMMAND} -DOUTPUT=${_tovo_ui_lib} "-DINPUTS=${_tovo_ui_lib_arg}"
                -P ${CMAKE_SOURCE_DIR}/cmake/UiLibs.cmake
        DEPENDS ${_tovo_ui_lib_inputs} ${CMAKE_SOURCE_DIR}/cmake/UiLibs.cmake
                ${CMAKE_SOURCE_DIR}/ui/package-lock.json
        COMMENT "Joining the page libraries into ui/js/lib.js"
        VERBATIM)
    list(APPEND TOVO_EMBED_ENTRIES "ui/js/lib.js=${_tovo_ui_lib}")
endif()
