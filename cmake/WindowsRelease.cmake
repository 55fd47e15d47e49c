# What makes tovo.exe a Windows program and what a user downloads (included by src/app/App.cmake
# for the Windows build):
#   - resources: the program icon drawn from packaging/tovo.svg in every size up to 256 pixels,
#     the version information of the project version and the application manifest;
#   - the release archive tovo-<version>-win64.zip: the program, a short read-me (where the engine
#     library goes, where the data lives), the licence and the third-party notices. The engine
#     library is not ours and is not in it.
enable_language(RC)
find_program(TOVO_PIXBUF_THUMBNAILER gdk-pixbuf-thumbnailer REQUIRED)
find_program(TOVO_IMAGE_CONVERT convert REQUIRED)

set(_tovo_res ${CMAKE_BINARY_DIR}/resources)
file(MAKE_DIRECTORY ${_tovo_res})
set(TOVO_ICON_FILE ${_tovo_res}/tovo.ico)
add_custom_command(OUTPUT ${TOVO_ICON_FILE}
    COMMAND bash ${CMAKE_SOURCE_DIR}/cmake/make_windows_icon.sh
            ${CMAKE_SOURCE_DIR}/packaging/tovo.svg ${TOVO_ICON_FILE}
    DEPENDS ${CMAKE_SOURCE_DIR}/packaging/tovo.svg ${CMAKE_SOURCE_DIR}/cmake/make_windows_icon.sh
    COMMENT "Drawing the program icon" VERBATIM)
add_custom_target(tovo_icon DEPENDS ${TOVO_ICON_FILE})
set(TOVO_MANIFEST_FILE ${_tovo_res}/tovo.exe.manifest)
configure_file(${CMAKE_SOURCE_DIR}/src/app/tovo.exe.manifest.in ${TOVO_MANIFEST_FILE} @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/src/app/tovo.rc.in ${_tovo_res}/tovo.rc @ONLY)
target_sources(tovo PRIVATE ${_tovo_res}/tovo.rc)
set_source_files_properties(${_tovo_res}/tovo.rc PROPERTIES
    OBJECT_DEPENDS "${TOVO_ICON_FILE};${TOVO_MANIFEST_FILE}")
add_dependencies(tovo tovo_icon)

set(TOVO_RELEASE_NAME tovo-${PROJECT_VERSION}-win64)
set(TOVO_RELEASE_ZIP ${CMAKE_BINARY_DIR}/${TOVO_RELEASE_NAME}.zip)
set(_tovo_stage ${CMAKE_BINARY_DIR}/release-stage)
file(MAKE_DIRECTORY ${_tovo_stage})
configure_file(${CMAKE_SOURCE_DIR}/packaging/windows-readme.txt.in
    ${CMAKE_BINARY_DIR}/release-readme.txt @ONLY NEWLINE_STYLE CRLF)
add_custom_command(OUTPUT ${TOVO_RELEASE_ZIP}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${_tovo_stage}/${TOVO_RELEASE_NAME}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_tovo_stage}/${TOVO_RELEASE_NAME}
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:tovo> ${_tovo_stage}/${TOVO_RELEASE_NAME}/tovo.exe
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/release-readme.txt
            ${_tovo_stage}/${TOVO_RELEASE_NAME}/README.txt
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/LICENSE
            ${_tovo_stage}/${TOVO_RELEASE_NAME}/LICENSE.txt
    COMMAND ${CMAKE_COMMAND} -E copy ${TOVO_NOTICES}
            ${_tovo_stage}/${TOVO_RELEASE_NAME}/THIRD-PARTY-NOTICES.txt
    COMMAND ${CMAKE_COMMAND} -E rm -f ${TOVO_RELEASE_ZIP}
    COMMAND ${CMAKE_COMMAND} -E tar cf ${TOVO_RELEASE_ZIP} --format=zip ${TOVO_RELEASE_NAME}
    WORKING_DIRECTORY ${_tovo_stage}
    DEPENDS tovo ${CMAKE_BINARY_DIR}/release-readme.txt ${CMAKE_SOURCE_DIR}/LICENSE
            ${TOVO_NOTICES}
    COMMENT "Packing ${TOVO_RELEASE_NAME}.zip" VERBATIM)
add_custom_target(tovo_release_zip ALL DEPENDS ${TOVO_RELEASE_ZIP})
