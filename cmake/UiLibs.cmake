# The page libraries, joined into the one script the pages load ("ui/js/lib.js").
#
# Included by the root CMakeLists.txt: adds a build step that writes ${CMAKE_BINARY_DIR}/ui/js/lib.js
# from the packages installed in ui/node_modules (scripts/deps runs `npm ci` there) and appends it
# to TOVO_EMBED_ENTRIES. Run with `cmake -DOUTPUT=<file> -DINPUTS=<a|b|...> -P UiLibs.cmake` it is
# the join step itself. It also joins the launcher page's modules into "ui/main.js". The page tests
# read the lists below, so this is the only place that names the files and their order.

# jQuery, then jsep (the calculator's expression parser). The build's pinyin table
# (ui/tools/page_assets.js makes it from pinyin-pro) is served on its own as "ui/js/pinyin.txt":
# the page fetches it when the search first needs it, after the first frame. Less is served on its own
# ("ui/js/less.js"): the pages load it only to compile a user's theme, since the default style
# sheets are compiled when the program is built.
set(TOVO_UI_LIB_FILES
    jquery/dist/jquery.min.js
    jsep/dist/iife/jsep.iife.min.js)

# The menu and drag library, ZUI (it needs jQuery), with its sortable plug-in, joined into
# "ui/js/zui.js": the launcher page loads it right after its first frame, which does not need it.
set(TOVO_UI_ZUI_FILES
    zui/dist/js/zui.min.js
    zui/dist/lib/sortable/zui.sortable.min.js)

# The launcher page's script: one module per concern under ui/page/, joined in this order into the
# served "ui/main.js". state.js opens it (page-wide state, the bridge, small helpers); start.js
# closes it (the start-up calls).
set(TOVO_UI_MAIN_MODULES
    state.js
    a11y.js
    model.js
    render.js
    theme.js
    config.js
    run.js
    tooltip.js
    menus.js
    modal.js
    dialogs.js
    apps.js
    firstrun.js
    sync.js
    editor.js
    pinyin.js
    calc.js
    usage.js
    search.js
    update.js
    input.js
    start.js)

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

# Adds the build step that joins the files after `comment` (full paths) with the join step above
# into ${CMAKE_BINARY_DIR}/<name>, and embeds the result as <name>.
macro(tovo_join_page_file name comment)
    set(_tovo_join_inputs ${ARGN})
    string(REPLACE ";" "|" _tovo_join_arg "${_tovo_join_inputs}")
    add_custom_command(
        OUTPUT ${CMAKE_BINARY_DIR}/${name}
        COMMAND ${CMAKE_COMMAND} -DOUTPUT=${CMAKE_BINARY_DIR}/${name} "-DINPUTS=${_tovo_join_arg}"
                -P ${CMAKE_SOURCE_DIR}/cmake/UiLibs.cmake
        DEPENDS ${_tovo_join_inputs} ${CMAKE_SOURCE_DIR}/cmake/UiLibs.cmake
                ${CMAKE_SOURCE_DIR}/ui/package-lock.json
        COMMENT "${comment}"
        VERBATIM)
    list(APPEND TOVO_EMBED_ENTRIES "${name}=${CMAKE_BINARY_DIR}/${name}")
endmacro()

# The page modules are served joined, not one by one.
list(FILTER TOVO_EMBED_ENTRIES EXCLUDE REGEX "^ui/page/")
list(TRANSFORM TOVO_UI_MAIN_MODULES PREPEND ${CMAKE_SOURCE_DIR}/ui/page/ OUTPUT_VARIABLE _tovo_ui_main_inputs)
tovo_join_page_file(ui/main.js "Joining the page modules into ui/main.js" ${_tovo_ui_main_inputs})

set(_tovo_ui_modules ${CMAKE_SOURCE_DIR}/ui/node_modules)
list(TRANSFORM TOVO_UI_LIB_FILES PREPEND ${_tovo_ui_modules}/ OUTPUT_VARIABLE _tovo_ui_lib_inputs)

# Without its libraries the program would show a blank panel: refuse to build it.
find_program(TOVO_NODE_FOR_ASSETS node)
if(NOT EXISTS ${_tovo_ui_modules}/jquery/dist/jquery.min.js OR NOT TOVO_NODE_FOR_ASSETS)
    message(FATAL_ERROR "ui/node_modules or node is missing, so the pages would have no libraries: run scripts/deps")
else()
    # The compiled default style sheets and the pinyin table.
    set(_tovo_ui_assets ${CMAKE_BINARY_DIR}/ui/main.css ${CMAKE_BINARY_DIR}/ui/set.css
                        ${CMAKE_BINARY_DIR}/ui/js/pinyin.txt)
    add_custom_command(
        OUTPUT ${_tovo_ui_assets}
        COMMAND ${TOVO_NODE_FOR_ASSETS} ${CMAKE_SOURCE_DIR}/ui/tools/page_assets.js ${CMAKE_BINARY_DIR}/ui
        DEPENDS ${CMAKE_SOURCE_DIR}/ui/tools/page_assets.js ${CMAKE_SOURCE_DIR}/ui/main.less
                ${CMAKE_SOURCE_DIR}/ui/set.less ${CMAKE_SOURCE_DIR}/ui/package-lock.json
        COMMENT "Compiling the default style sheets and the pinyin table"
        VERBATIM)
    list(APPEND TOVO_EMBED_ENTRIES "ui/main.css=${CMAKE_BINARY_DIR}/ui/main.css"
                                   "ui/js/pinyin.txt=${CMAKE_BINARY_DIR}/ui/js/pinyin.txt"
                                   "ui/set.css=${CMAKE_BINARY_DIR}/ui/set.css"
                                   "ui/js/less.js=${_tovo_ui_modules}/less/dist/less.min.js")
    tovo_join_page_file(ui/js/lib.js "Joining the page libraries into ui/js/lib.js" ${_tovo_ui_lib_inputs})
    list(TRANSFORM TOVO_UI_ZUI_FILES PREPEND ${_tovo_ui_modules}/ OUTPUT_VARIABLE _tovo_ui_zui_inputs)
    tovo_join_page_file(ui/js/zui.js "Joining the menu and drag library into ui/js/zui.js" ${_tovo_ui_zui_inputs})
endif()
