# End-to-end tests: the real program under Xvfb and openbox, one X server and data folder each.
find_package(Python3 COMPONENTS Interpreter)
# A test run without them would pass without testing the program: refuse to configure instead.
if(TARGET tovo AND NOT CMAKE_CROSSCOMPILING AND NOT Python3_FOUND)
    message(FATAL_ERROR "The end-to-end tests need python3: run scripts/deps")
endif()
if(TARGET tovo AND Python3_FOUND AND NOT CMAKE_CROSSCOMPILING)
    foreach(case first_start second_start side_by_side hidden_start bridge run_item engine_missing
                 keep_on_screen tab_key border_resize page_reload drag_move
                 real_page_run transparency)
        add_test(NAME e2e.${case}
            COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/run_e2e.py $<TARGET_FILE:tovo> ${case})
        set_tests_properties(e2e.${case} PROPERTIES TIMEOUT 180 LABELS e2e)
    endforeach()
endif()

# Reliability: clean-up after killed saves, the command-line bridge with real launch services.
if(TARGET tovo AND Python3_FOUND AND NOT CMAKE_CROSSCOMPILING)
    foreach(case stale_temporaries bridge_runs)
        add_test(NAME e2e.${case}
            COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/reliability_e2e.py $<TARGET_FILE:tovo> ${case})
        set_tests_properties(e2e.${case} PROPERTIES TIMEOUT 180 LABELS e2e)
    endforeach()
endif()

# The language pack the program picks from the system's locale and the setting.
if(TARGET tovo AND Python3_FOUND AND NOT CMAKE_CROSSCOMPILING)
    add_test(NAME e2e.bridge_language
        COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/language_e2e.py $<TARGET_FILE:tovo> bridge_language)
    set_tests_properties(e2e.bridge_language PROPERTIES TIMEOUT 180 LABELS e2e)
endif()

# The launcher page's search, editor, dialogs and menus, driven by keys and clicks.
if(TARGET tovo AND Python3_FOUND AND NOT CMAKE_CROSSCOMPILING)
    foreach(case pinyin_search regex_search calc_clipboard new_item edit_target delete_group run_dialog)
        add_test(NAME e2e.page_${case}
            COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/page_e2e.py $<TARGET_FILE:tovo> ${case})
        set_tests_properties(e2e.page_${case} PROPERTIES TIMEOUT 180 LABELS e2e)
    endforeach()
endif()

# The settings window: opening and raising, live layout, language and theme changes.
if(TARGET tovo AND Python3_FOUND AND NOT CMAKE_CROSSCOMPILING)
    foreach(case settings_open settings_drag settings_layout settings_language settings_theme
                 settings_text_menu panel_close_button corner_and_edge_settings settings_licences)
        add_test(NAME e2e.${case}
            COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/settings_e2e.py $<TARGET_FILE:tovo> ${case})
        set_tests_properties(e2e.${case} PROPERTIES TIMEOUT 180 LABELS e2e)
    endforeach()
endif()

# Icons: extraction, the icon cache, the memory cache across a restart, custom icons.
if(TARGET tovo AND Python3_FOUND AND NOT CMAKE_CROSSCOMPILING)
    foreach(case icons_tiles custom_icon icon_rebuild rebuild_menu)
        add_test(NAME e2e.${case}
            COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/icons_e2e.py $<TARGET_FILE:tovo> ${case})
        set_tests_properties(e2e.${case} PROPERTIES TIMEOUT 180 LABELS e2e)
    endforeach()
endif()

# Calling the panel up: global and item hotkeys, key capture, command-line verbs, tray icon.
if(TARGET tovo AND Python3_FOUND AND NOT CMAKE_CROSSCOMPILING)
    foreach(case panel_hotkey hotkey_taken item_hotkey real_item_hotkey key_capture verbs
                 tray_sni tray_xembed tray_hidden portal_hotkey portal_refused portal_refused_setting
                 full_screen text_menu covered_panel)
        add_test(NAME e2e.summon.${case}
            COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/run_e2e_summon.py $<TARGET_FILE:tovo> ${case})
        set_tests_properties(e2e.summon.${case} PROPERTIES TIMEOUT 180 LABELS e2e)
    endforeach()
endif()

# Drop import: files, folders, desktop entries and shortcuts dropped on the panel (a real XDND drag
# from a small GTK source window) or handed over by "tovo --import".
if(TARGET tovo AND Python3_FOUND AND NOT CMAKE_CROSSCOMPILING)
    add_executable(tovo_drag_source ${CMAKE_CURRENT_LIST_DIR}/drag_source.c)
    target_link_libraries(tovo_drag_source PRIVATE PkgConfig::TOVO_DESKTOP)
    foreach(case import_verb import_odd_names import_shortcut_addresses drop_files drop_address
                 drop_many drop_during_dialog)
        add_test(NAME e2e.${case}
            COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/import_e2e.py
                    $<TARGET_FILE:tovo> $<TARGET_FILE:tovo_drag_source> ${case})
        set_tests_properties(e2e.${case} PROPERTIES TIMEOUT 180 LABELS e2e)
    endforeach()
endif()

# The bridge table shared with the Windows program tests.
if(TARGET tovo AND Python3_FOUND AND NOT CMAKE_CROSSCOMPILING)
    foreach(case bridge_table)
        add_test(NAME e2e.${case}
            COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/${case}_e2e.py $<TARGET_FILE:tovo>)
        set_tests_properties(e2e.${case} PROPERTIES TIMEOUT 180 LABELS e2e)
    endforeach()
endif()

# Panel visibility: saved geometry, focus loss, mouse-out, edge and corner docking, mouse triggers.
if(TARGET tovo AND Python3_FOUND AND NOT CMAKE_CROSSCOMPILING)
    foreach(case saved_geometry middle_anywhere scale_two task_list_double kill_focus mouse_out edge_top desk_corner middle_desktop full_screen)
        add_test(NAME e2e.visibility.${case}
            COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/run_e2e_visibility.py $<TARGET_FILE:tovo> ${case})
        set_tests_properties(e2e.visibility.${case} PROPERTIES TIMEOUT 180 LABELS e2e)
    endforeach()
endif()

# What a page may reach: a hostile theme and a page asking for outside addresses, with a local
# HTTP server that must see nothing.
if(TARGET tovo AND Python3_FOUND AND NOT CMAKE_CROSSCOMPILING)
    foreach(case hostile_theme foreign_requests)
        add_test(NAME e2e.${case}
            COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/theme_e2e.py $<TARGET_FILE:tovo> ${case})
        set_tests_properties(e2e.${case} PROPERTIES TIMEOUT 180 LABELS e2e)
    endforeach()
endif()

# The Linux desktop's own paths: side buttons, the session's end with a box open, starting
# minimised, system commands through the session manager.
if(TARGET tovo AND Python3_FOUND AND NOT CMAKE_CROSSCOMPILING)
    foreach(case side_buttons sigterm_page_alert sigterm_theme_alert capture_lost_activation
                 trim_web_process system_commands log_off_forced start_minimised)
        add_test(NAME e2e.linux.${case}
            COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/linux_desktop_e2e.py $<TARGET_FILE:tovo> ${case})
        set_tests_properties(e2e.linux.${case} PROPERTIES TIMEOUT 180 LABELS e2e)
    endforeach()
endif()

# Everyday editing: Chinese names typed in the editor and kept across a restart; a save that fails
# in a read-only data folder and an icon rebuild that fails in the background reaching the user.
if(TARGET tovo AND Python3_FOUND AND NOT CMAKE_CROSSCOMPILING)
    foreach(case chinese_names failed_save failed_rebuild)
        add_test(NAME e2e.daily_${case}
            COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/daily_e2e.py $<TARGET_FILE:tovo> ${case})
        set_tests_properties(e2e.daily_${case} PROPERTIES TIMEOUT 180 LABELS e2e)
    endforeach()
endif()

# Paths a user takes every day, with the program's own pages: the browser opened by a web item and
# a search engine, auto-start and the panel hotkey changed in the settings window.
if(TARGET tovo AND NOT CMAKE_CROSSCOMPILING)
    foreach(case browser autostart panel_hotkey_setting)
        add_test(NAME e2e.everyday.${case}
            COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/everyday_e2e.py $<TARGET_FILE:tovo> ${case})
        set_tests_properties(e2e.everyday.${case} PROPERTIES TIMEOUT 180 LABELS e2e)
    endforeach()
endif()

# "tovo --query": the running copy's own search answers the command line; learning from picks.
if(TARGET tovo AND Python3_FOUND AND NOT CMAKE_CROSSCOMPILING)
    foreach(case query_kinds learned_picks)
        add_test(NAME e2e.search_${case}
            COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/search_e2e.py $<TARGET_FILE:tovo> ${case})
        set_tests_properties(e2e.search_${case} PROPERTIES TIMEOUT 180 LABELS e2e)
    endforeach()
endif()

# The panel on the AT-SPI bus as a screen reader reads it (at-spi2-core, python3-pyatspi), the
# first start of a new user, a journey with the keyboard alone, and the desktop's text scale
# (xsettingsd).
if(TARGET tovo AND Python3_FOUND AND NOT CMAKE_CROSSCOMPILING)
    foreach(case screen_reader_tree editor_on_the_bus first_start_apps first_start_hotkey keyboard_journey
                 text_scale)
        add_test(NAME e2e.${case}
            COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/a11y_e2e.py $<TARGET_FILE:tovo> ${case})
        set_tests_properties(e2e.${case} PROPERTIES TIMEOUT 180 LABELS e2e)
    endforeach()
    # Two starts of the program, each with its settings window.
    set_tests_properties(e2e.text_scale PROPERTIES TIMEOUT 300)
endif()

# A data folder that other programs change while the program runs: live reload, merged saves,
# restoring backups from the menu and the command line, timed backups.
if(TARGET tovo AND Python3_FOUND AND NOT CMAKE_CROSSCOMPILING)
    foreach(case replaced_file flood_and_damage edit_during_sync restore_menu backups_cli timed_backups
            settings_replaced)
        add_test(NAME e2e.sync.${case}
            COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/sync_e2e.py $<TARGET_FILE:tovo> ${case})
        set_tests_properties(e2e.sync.${case} PROPERTIES TIMEOUT 180 LABELS e2e)
    endforeach()
endif()

# A data folder apart from the program: caches in the user's cache folder, a copy on another machine.
if(TARGET tovo AND Python3_FOUND AND NOT CMAKE_CROSSCOMPILING)
    foreach(case installed_caches second_machine old_cache_folder)
        add_test(NAME e2e.${case}
            COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/cachedir_e2e.py $<TARGET_FILE:tovo> ${case})
        set_tests_properties(e2e.${case} PROPERTIES TIMEOUT 180 LABELS e2e)
    endforeach()
endif()
