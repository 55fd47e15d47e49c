# Fails on an include that runs up the floors of the source tree, or from an adapter into a core
# room. The floors, lowest first: platform/ (the ports, the ground), store, shell, webhost, then
# launch, icons, import and desktop side by side, then app. A port header includes only port
# headers; an adapter (platform/linux, platform/win32) includes only port headers and its own
# folder's files; a core room includes its own floor and the floors below.
cmake_policy(SET CMP0057 NEW)
set(rank_platform 0)
set(rank_store 1)
set(rank_shell 2)
set(rank_webhost 3)
set(rank_launch 4)
set(rank_icons 4)
set(rank_import 4)
set(rank_desktop 4)
set(rank_app 5)
set(core_rooms store shell webhost launch icons import desktop)

# Adapters that still read a platform-free codec of a core room. Each line is one include; the list
# only shrinks (a codec moves down to the ports, or into its adapter).
set(known
    "platform/linux/shortcuts_linux.cpp -> launch/desktop_entry.h"
    "platform/linux/launch_linux.cpp -> launch/arguments.h"
    "platform/linux/launch_linux.cpp -> launch/launch_rules.h"
    "platform/linux/web_engine_linux.cpp -> webhost/webview_bridge.h"
    "platform/win32/drop_win32.h -> import/drop_data.h"
    "platform/win32/icons_win32.cpp -> icons/icon_resources.h"
    "platform/win32/web_engine_win32.cpp -> webhost/webview_bridge.h")

set(failures "")
set(seen_known "")
file(GLOB_RECURSE files RELATIVE ${ROOT}/src ${ROOT}/src/*.h ${ROOT}/src/*.cpp ${ROOT}/src/*.c)
foreach(f IN LISTS files)
    string(REGEX MATCH "^[^/]+" room "${f}")
    if(NOT DEFINED rank_${room})
        continue()
    endif()
    set(adapter FALSE)
    if(f MATCHES "^platform/[^/]+/")
        set(adapter TRUE)
        string(REGEX MATCH "^platform/[^/]+/" own_folder "${f}")
    endif()
    file(STRINGS ${ROOT}/src/${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
    foreach(line IN LISTS lines)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" inc "${line}")
        string(REGEX MATCH "^[^/]+" target "${inc}")
        if(NOT DEFINED rank_${target})
            continue()  # a system or generated header, or one beside the file
        endif()
        set(bad FALSE)
        if(adapter)
            if(NOT (inc MATCHES "^platform/[^/]+\\.h$" OR inc MATCHES "^${own_folder}"))
                set(bad TRUE)
            endif()
        elseif(room STREQUAL "platform")
            if(NOT inc MATCHES "^platform/[^/]+\\.h$")
                set(bad TRUE)
            endif()
        elseif(rank_${target} GREATER rank_${room})
            set(bad TRUE)
        endif()
        if(bad)
            set(entry "${f} -> ${inc}")
            if(entry IN_LIST known)
                list(APPEND seen_known "${entry}")
            else()
                string(APPEND failures "  ${entry}\n")
            endif()
        endif()
    endforeach()
endforeach()

# A listed include that is gone must leave the list too, so the list never hides a new one.
foreach(entry IN LISTS known)
    if(NOT entry IN_LIST seen_known)
        string(APPEND failures "  listed but no longer found (take it off the list): ${entry}\n")
    endif()
endforeach()
if(failures)
    message(FATAL_ERROR "Includes against the floors:\n${failures}")
endif()
message(STATUS "no include runs up the floors")
