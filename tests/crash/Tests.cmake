# Crash safety of the save paths: a victim process saves in a loop and is killed at random
# moments. CI runs a short round; tests/crash/crash_saves.py runs the long one by hand.
find_package(Python3 COMPONENTS Interpreter)
if(NOT Python3_FOUND)
    message(FATAL_ERROR "The crash tests need python3: run scripts/deps")
endif()
add_executable(save_victim ${CMAKE_CURRENT_LIST_DIR}/save_victim.cpp)
target_link_libraries(save_victim PRIVATE tovo_core tovo_sys tovo_core tovo_sys)
tovo_warnings(save_victim)
add_test(NAME crash.saves_survive_kills
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/crash_saves.py
            $<TARGET_FILE:save_victim> --saves 150 --large-items 300)
set_tests_properties(crash.saves_survive_kills PROPERTIES TIMEOUT 300 LABELS crash
    ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
