# Run by cpack after the Debian package is built (CPACK_POST_BUILD_SCRIPTS). CPack adds maintainer
# scripts that call ldconfig whenever a shared object lies under /usr/lib, even the web-process
# extension in /usr/lib/tovo/, a plug-in the linker never looks up. The package has no library for
# the linker's cache, so the scripts go; everything else of the package stays as CPack made it.
find_program(_dpkg_deb dpkg-deb REQUIRED)
foreach(_deb IN LISTS CPACK_PACKAGE_FILES)
    if(NOT _deb MATCHES "\\.deb$")
        continue()
    endif()
    set(_dir "${_deb}.unpacked")
    file(REMOVE_RECURSE "${_dir}")
    execute_process(COMMAND ${_dpkg_deb} -R "${_deb}" "${_dir}" RESULT_VARIABLE _rc)
    if(NOT _rc EQUAL 0)
        message(FATAL_ERROR "dpkg-deb could not unpack ${_deb}")
    endif()
    foreach(_script postinst postrm)
        set(_path "${_dir}/DEBIAN/${_script}")
        if(EXISTS "${_path}")
            file(READ "${_path}" _text)
            # Only CPack's own linker-cache script is dropped.
            string(REGEX REPLACE "#[^\n]*\n|\n|[ \t]" "" _body "${_text}")
            if(NOT _body MATCHES "^set-eif\\[\"\\$1\"=\"(configure|remove)\"\\];thenldconfigfi$")
                message(FATAL_ERROR "${_script} does more than call ldconfig: ${_text}")
            endif()
            file(REMOVE "${_path}")
        endif()
    endforeach()
    execute_process(COMMAND ${_dpkg_deb} --root-owner-group -Zxz -b "${_dir}" "${_deb}"
                    RESULT_VARIABLE _rc OUTPUT_QUIET)
    file(REMOVE_RECURSE "${_dir}")
    if(NOT _rc EQUAL 0)
        message(FATAL_ERROR "dpkg-deb could not pack ${_deb}")
    endif()
endforeach()
