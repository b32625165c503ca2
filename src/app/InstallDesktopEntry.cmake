# SPDX-License-Identifier: GPL-3.0-or-later
# Run by `cmake --install` (included from cmake_install.cmake, so CMAKE_INSTALL_PREFIX is the
# prefix of this install). Needs HV_DESKTOP_TEMPLATE, HV_INSTALL_APPDIR and HV_INSTALL_BINDIR.
#
# The program keeps its data files beside its real executable, so the launcher on the PATH is
# a relative symbolic link to it, and the menu entry names the real executable's absolute path.
# hollyvane-cli, installed beside it to find the same files, gets its link the same way.

set(_hv_root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(_hv_exe "${CMAKE_INSTALL_PREFIX}/${HV_INSTALL_APPDIR}/hollyvane") # where it runs from
set(_hv_entry "${_hv_root}/share/applications/hollyvane.desktop")

# <prefix>/bin/hollyvane -> ../lib/hollyvane/hollyvane, and hollyvane-cli's likewise
file(MAKE_DIRECTORY "${_hv_root}/${HV_INSTALL_BINDIR}")
foreach(_hv_program hollyvane hollyvane-cli)
    set(_hv_link "${_hv_root}/${HV_INSTALL_BINDIR}/${_hv_program}")
    file(RELATIVE_PATH _hv_target "${CMAKE_INSTALL_PREFIX}/${HV_INSTALL_BINDIR}"
         "${CMAKE_INSTALL_PREFIX}/${HV_INSTALL_APPDIR}/${_hv_program}")
    message(STATUS "Installing: ${_hv_link} -> ${_hv_target}")
    file(REMOVE "${_hv_link}")
    file(CREATE_LINK "${_hv_target}" "${_hv_link}" SYMBOLIC)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${_hv_link}")
endforeach()

# A string value of a desktop entry escapes the backslash. Exec quotes a path that holds a
# reserved character, escaping ", `, $ and \ inside the quotes, and doubles the percent sign.
string(REPLACE "\\" "\\\\" HV_DESKTOP_TRYEXEC "${_hv_exe}")
set(HV_DESKTOP_EXEC "${_hv_exe}")
if(HV_DESKTOP_EXEC MATCHES "[ \t\n\"'\\\\<>~|&;$*?#()`]")
    string(REPLACE "\\" "\\\\" HV_DESKTOP_EXEC "${HV_DESKTOP_EXEC}")
    string(REPLACE "\"" "\\\"" HV_DESKTOP_EXEC "${HV_DESKTOP_EXEC}")
    string(REPLACE "`" "\\`" HV_DESKTOP_EXEC "${HV_DESKTOP_EXEC}")
    string(REPLACE "$" "\\$" HV_DESKTOP_EXEC "${HV_DESKTOP_EXEC}")
    set(HV_DESKTOP_EXEC "\"${HV_DESKTOP_EXEC}\"")
    string(REPLACE "\\" "\\\\" HV_DESKTOP_EXEC "${HV_DESKTOP_EXEC}")
endif()
string(REPLACE "%" "%%" HV_DESKTOP_EXEC "${HV_DESKTOP_EXEC}")

message(STATUS "Installing: ${_hv_entry}")
configure_file("${HV_DESKTOP_TEMPLATE}" "${_hv_entry}" @ONLY)

list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${_hv_entry}")
