# Unpacks the release archive as a user would (cmake -P, with ZIP, OUT and NAME set) and checks that
# it holds exactly the program, the read-me, the licence and the notices in one folder NAME. The
# Windows tests then start the unpacked program (tests/win32/release_test.cpp).
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
file(ARCHIVE_EXTRACT INPUT ${ZIP} DESTINATION ${OUT})
file(GLOB_RECURSE found RELATIVE ${OUT} LIST_DIRECTORIES false ${OUT}/*)
list(SORT found)
set(expected ${NAME}/LICENSE.txt ${NAME}/README.txt ${NAME}/THIRD-PARTY-NOTICES.txt
    ${NAME}/tovo.exe)
if(NOT found STREQUAL expected)
    message(FATAL_ERROR "${ZIP} holds\n  ${found}\ninstead of\n  ${expected}")
endif()
file(READ ${OUT}/${NAME}/README.txt readme)
foreach(words "mb.dll" "%APPDATA%\\tovo\\" "DLL ERROR")
    string(FIND "${readme}" "${words}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "The read-me does not mention ${words}")
    endif()
endforeach()
