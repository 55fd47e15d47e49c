# End-to-end tests: the real program under Xvfb and openbox, one X server and data folder each.
find_package(Python3 COMPONENTS Interpreter)
if(TARGET tovo AND Python3_FOUND AND NOT CMAKE_CROSSCOMPILING)
    foreach(case first_start second_start side_by_side hidden_start bridge run_item engine_missing
                 keep_on_screen tab_key border_resize page_reload drag_move
                 real_page_run transparency)
        add_test(NAME e2e.${case}
            COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/run_e2e.py $<TARGET_FILE:tovo> ${case})
        set_tests_properties(e2e.${case} PROPERTIES TIMEOUT 180 LABELS e2e)
    endforeach()
endif()

# Calling the panel up: global and item hotkeys, key capture, command-line verbs, tray icon.
if(TARGET tovo AND Python3_FOUND AND NOT CMAKE_CROSSCOMPILING)
    foreach(case panel_hotkey hotkey_taken item_hotkey real_item_hotkey key_capture verbs
                 tray_sni tray_xembed)
        add_test(NAME e2e.summon.${case}
            COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/run_e2e_summon.py $<TARGET_FILE:tovo> ${case})
        set_tests_properties(e2e.summon.${case} PROPERTIES TIMEOUT 180 LABELS e2e)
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
