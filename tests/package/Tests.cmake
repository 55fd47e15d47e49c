# The licence and the third-party notices this build wrote (cmake/Notices.cmake).
add_test(NAME package.notices
    COMMAND ${TOVO_NODE_FOR_NOTICES} --test --test-reporter=spec ${CMAKE_SOURCE_DIR}/tests/package/notices.test.js
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
set_tests_properties(package.notices PROPERTIES ENVIRONMENT "TOVO_NOTICES=${TOVO_NOTICES}")
