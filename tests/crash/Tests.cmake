# Crash safety of the save paths: a victim process saves in a loop and is killed at random
# moments. CI runs a short round; tests/crash/crash_saves.py runs the long one by hand.
find_package(Python3 COMPONENTS Interpreter)
if(NOT Python3_FOUND)
    message(FATAL_ERROR "The crash tests need python3: run scripts/deps")
endif()
add_executable(save_victim ${CMAKE_CURRENT_LIST_DIR}/save_victim.cpp)
target_link_libraries(save_victim PRIVATE tovo_core tovo_sys tovo_core tovo_sys)
tovo_warnings(save_victim)
# CI keeps counts that run well under a minute; a long run sets them higher (or runs
# crash_saves.py by hand against an optimised victim).
set(TOVO_CRASH_SAVES 150 CACHE STRING "Killed saves of each file in crash.saves_survive_kills")
set(TOVO_CRASH_MERGE_SAVES 150 CACHE STRING
    "Killed saves of the merge round (another process replacing the file) in crash.saves_survive_kills")
add_test(NAME crash.saves_survive_kills
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/crash_saves.py
            $<TARGET_FILE:save_victim> --saves ${TOVO_CRASH_SAVES}
            --merge-saves ${TOVO_CRASH_MERGE_SAVES} --large-items 300)
set_tests_properties(crash.saves_survive_kills PROPERTIES TIMEOUT 300 LABELS crash
    ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
