# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package (scripts/package.sh, or `cpack -G DEB` in the build folder): the program
# in /usr/bin, the menu entry, the icons, the AppStream file, the manual page and the package's
# own documents. Installed system-wide, the program keeps its data files in each user's data
# folder, since it cannot write beside itself. These install rules form the component "deb",
# which a plain `cmake --install` (the per-user install) leaves out.

set(HV_APPSTREAM_ID "org.hollyvane.hollyvane")
set(HV_DEVELOPER_NAME "Hollyvane developers"
    CACHE STRING "Who makes Hollyvane, for the AppStream and copyright files")
set(HV_PACKAGE_MAINTAINER "${HV_DEVELOPER_NAME} <hollyvane@example.org>"
    CACHE STRING "Maintainer of the Debian package, \"name <address>\"")
# The project has no home page, bug tracker or published pictures: the package, the AppStream
# file and the manual page name none.

include(ReleaseNotes.cmake)
hv_release_notes("${PROJECT_SOURCE_DIR}/NEWS.md" "${HV_PACKAGE_MAINTAINER}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/NEWS.md")

set(_hv_deb "${CMAKE_CURRENT_BINARY_DIR}/deb")
# The menu entry starts the program from the PATH.
set(HV_DESKTOP_EXEC hollyvane)
set(HV_DESKTOP_TRYEXEC hollyvane)
configure_file(hollyvane.desktop.in "${_hv_deb}/hollyvane.desktop" @ONLY)
configure_file(hollyvane.metainfo.xml.in "${_hv_deb}/${HV_APPSTREAM_ID}.metainfo.xml" @ONLY)
configure_file(copyright "${_hv_deb}/copyright" @ONLY)
configure_file(hollyvane.1.in "${_hv_deb}/hollyvane.1" @ONLY)
file(CONFIGURE OUTPUT "${_hv_deb}/changelog" CONTENT "${HV_DEBIAN_CHANGELOG}" @ONLY)
# Debian keeps manual pages and change logs compressed, without a time stamp in the gzip header.
add_custom_command(OUTPUT "${_hv_deb}/hollyvane.1.gz" "${_hv_deb}/changelog.gz"
    COMMAND gzip -9nkf hollyvane.1 changelog
    DEPENDS "${_hv_deb}/hollyvane.1" "${_hv_deb}/changelog"
    WORKING_DIRECTORY "${_hv_deb}")
add_custom_target(hollyvane_package_files ALL DEPENDS "${_hv_deb}/hollyvane.1.gz" "${_hv_deb}/changelog.gz")

set(_hv_only_deb COMPONENT deb EXCLUDE_FROM_ALL)
install(TARGETS hollyvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} ${_hv_only_deb})
install(FILES "${_hv_deb}/hollyvane.desktop" DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications ${_hv_only_deb})
install(FILES "${_hv_deb}/${HV_APPSTREAM_ID}.metainfo.xml" DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo
        ${_hv_only_deb})
install(FILES icons/hollyvane-256.png DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/256x256/apps
        RENAME hollyvane.png ${_hv_only_deb})
install(FILES icons/hollyvane.svg DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps ${_hv_only_deb})
install(FILES "${_hv_deb}/hollyvane.1.gz" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 ${_hv_only_deb})
install(FILES "${_hv_deb}/changelog.gz" "${_hv_deb}/copyright" DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/hollyvane
        ${_hv_only_deb})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME hollyvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${HV_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "small desktop password keeper")
# The summary above is the description's first line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Hollyvane keeps web site log-ins: for each entry a title, a link, a user
name, a password and a few lines of notes, every field enciphered under a
master password. It is one small window that stays above the others, with
the sorted titles on the left and the entry picked on the right.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# hollyvane-cli's completion is a bash-completion script; the generator's passphrases take their
# words from the EFF's list in diceware, read where that package puts it.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "bash-completion, diceware")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Only the component above, from this build folder.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};Hollyvane;deb;/")
set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}/package")
include(CPack)
