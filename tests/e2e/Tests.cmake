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

# The bridge table shared with the Windows program tests.
if(TARGET tovo AND Python3_FOUND AND NOT CMAKE_CROSSCOMPILING)
    foreach(case bridge_table)
        add_test(NAME e2e.${case}
            COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/${case}_e2e.py $<TARGET_FILE:tovo>)
        set_tests_properties(e2e.${case} PROPERTIES TIMEOUT 180 LABELS e2e)
    endforeach()
endif()
