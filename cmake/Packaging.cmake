# SPDX-License-Identifier: Apache-2.0
# The Debian package: the tool, the command line, the virtual motor, the data
# files under share/servotrim, a desktop entry, an icon of our own and the
# manual pages.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/servotrim.desktop DESTINATION share/applications)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/servotrim.svg DESTINATION share/icons/hicolor/scalable/apps)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION share/doc/servotrim)
# A native package's changelog, compressed without a time stamp in the header.
set(changelog_gz ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${changelog_gz}
  COMMAND gzip -9 -n -c ${PROJECT_SOURCE_DIR}/packaging/changelog > ${changelog_gz}
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog)
add_custom_target(servotrim_changelog ALL DEPENDS ${changelog_gz})
install(FILES ${changelog_gz} DESTINATION share/doc/servotrim)
# Manual pages with the project's version, compressed the same way.
foreach(page servotrim servotrim-cli tq8sim)
  set(page_gz ${CMAKE_CURRENT_BINARY_DIR}/${page}.1.gz)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/man/${page}.1 ${CMAKE_CURRENT_BINARY_DIR}/man/${page}.1 @ONLY)
  add_custom_command(OUTPUT ${page_gz}
    COMMAND gzip -9 -n -c ${CMAKE_CURRENT_BINARY_DIR}/man/${page}.1 > ${page_gz}
    DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/man/${page}.1)
  list(APPEND man_pages ${page_gz})
endforeach()
add_custom_target(servotrim_man_pages ALL DEPENDS ${man_pages})
install(FILES ${man_pages} DESTINATION share/man/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME servotrim)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "servotrim developers <servotrim@servotrim-project.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "configuration and test tool for TQ8 servo motors")
set(CPACK_PACKAGE_DESCRIPTION "servotrim reads and changes the parameters of TQ8 integrated servo motors on a
serial line, tunes their gains, edits and runs their motion points, plots
sampled quantities and backs up and restores all motor data. servotrim-cli
offers the same exchanges for automation, and tq8sim serves a virtual motor
on a pseudo-terminal so that everything runs without hardware.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
