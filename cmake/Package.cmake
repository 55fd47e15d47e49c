# Installation layout and the Debian package (cpack -G DEB from the release build):
#   /usr/bin/tovo, /usr/lib/tovo/libtovo-webext.so, the desktop entry, AppStream metainfo,
#   the application icon in the hicolor theme, the manual page, and in /usr/share/doc/tovo/ the
#   copyright file (our licence and the bundled libraries', cmake/Notices.cmake) and the changelog.
if(WIN32 OR NOT TARGET tovo)
    return()
endif()

include(GNUInstallDirs)
# Packaging builds what it installs (the test scripts name those targets), not every benchmark.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
install(TARGETS tovo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS tovo_webext LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/tovo)
set(_pkg ${CMAKE_SOURCE_DIR}/packaging)
install(FILES ${_pkg}/tovo.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${_pkg}/app.tovo.Tovo.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${_pkg}/tovo-48.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/48x48/apps
        RENAME tovo.png)
install(FILES ${_pkg}/tovo-128.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/128x128/apps
        RENAME tovo.png)
install(FILES ${_pkg}/tovo.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# The manual page, compressed as Debian wants it.
find_program(GZIP_EXECUTABLE gzip REQUIRED)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/tovo.1.gz
    COMMAND ${GZIP_EXECUTABLE} -9 -n -c ${_pkg}/tovo.1 > ${CMAKE_BINARY_DIR}/tovo.1.gz
    DEPENDS ${_pkg}/tovo.1 VERBATIM)
add_custom_target(tovo_manpage ALL DEPENDS ${CMAKE_BINARY_DIR}/tovo.1.gz)
install(FILES ${CMAKE_BINARY_DIR}/tovo.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The package's documents. The changelog's newest entry names this version (the package test
# checks it); gzip -n keeps the compressed file the same from build to build.
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/changelog.gz
    COMMAND ${GZIP_EXECUTABLE} -9 -n -c ${_pkg}/changelog > ${CMAKE_BINARY_DIR}/changelog.gz
    DEPENDS ${_pkg}/changelog VERBATIM)
add_custom_target(tovo_package_docs ALL DEPENDS ${CMAKE_BINARY_DIR}/changelog.gz ${TOVO_DEB_COPYRIGHT})
install(FILES ${CMAKE_BINARY_DIR}/changelog.gz ${TOVO_DEB_COPYRIGHT}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tovo)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tovo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Tovo developers <tovo@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Quick launcher panel called up by a hotkey")
# Debian wants the lines of the long description within 80 columns.
set(CPACK_PACKAGE_DESCRIPTION
    "A borderless panel of your shortcuts in grouped tabs, called up by a global
hotkey, a mouse button, a screen edge or the tray icon. A click, the keyboard
or a typed search starts a program, document, folder, web address, command
line or system command.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # tovo_<version>_amd64.deb
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)   # dependencies computed from the binaries
set(CPACK_STRIP_FILES ON)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/DropLinkerCacheScripts.cmake)
include(CPack)
