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

# Drop import: files, folders, desktop entries and shortcuts dropped on the panel (a real XDND drag
# from a small GTK source window) or handed over by "tovo --import".
if(TARGET tovo AND Python3_FOUND AND NOT CMAKE_CROSSCOMPILING)
    add_executable(tovo_drag_source ${CMAKE_CURRENT_LIST_DIR}/drag_source.c)
    target_link_libraries(tovo_drag_source PRIVATE PkgConfig::TOVO_DESKTOP)
    foreach(case import_verb import_odd_names drop_files drop_address drop_many drop_during_dialog)
        add_test(NAME e2e.${case}
            COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/import_e2e.py
                    $<TARGET_FILE:tovo> $<TARGET_FILE:tovo_drag_source> ${case})
        set_tests_properties(e2e.${case} PROPERTIES TIMEOUT 180 LABELS e2e)
    endforeach()
endif()
