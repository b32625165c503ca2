# SPDX-License-Identifier: GPL-3.0-or-later
# Run at the end of the "deb" component's install (the Debian package): every program in the
# package's bin folder, and hollyvane-cli's clipboard module, is stripped as Debian's dh_strip
# strips it, its symbols and debugging data gone (a module keeps those it shares) and the
# compiler's .comment and .note sections with them. Needs HV_STRIP.

file(GLOB _hv_programs "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/bin/*")
foreach(_hv_program IN LISTS _hv_programs)
    file(READ "${_hv_program}" _hv_magic LIMIT 4 HEX)
    if(_hv_magic STREQUAL "7f454c46" AND NOT IS_SYMLINK "${_hv_program}")
        message(STATUS "Stripping: ${_hv_program}")
        execute_process(COMMAND "${HV_STRIP}" --remove-section=.comment --remove-section=.note "${_hv_program}"
                        COMMAND_ERROR_IS_FATAL ANY)
    endif()
endforeach()

file(GLOB _hv_modules "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/lib/*/hollyvane-cli/*.so")
foreach(_hv_module IN LISTS _hv_modules)
    message(STATUS "Stripping: ${_hv_module}")
    execute_process(COMMAND "${HV_STRIP}" --remove-section=.comment --remove-section=.note --strip-unneeded
                            "${_hv_module}"
                    COMMAND_ERROR_IS_FATAL ANY)
endforeach()
