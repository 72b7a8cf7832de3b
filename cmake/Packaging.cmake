# SPDX-License-Identifier: Apache-2.0
# Two Debian packages from one build:
#   servotrim-cli  the command line, the virtual motor (tq8sim) and the data
#                  files under share/servotrim; no Qt
#   servotrim      the window tool, its desktop entry, icon and AppStream
#                  metainfo; it takes the data files from servotrim-cli
# Each has its manual pages, copyright and changelog.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/ DESTINATION share/servotrim COMPONENT cli)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/completion/servotrim-cli
  DESTINATION share/bash-completion/completions COMPONENT cli)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/servotrim.desktop DESTINATION share/applications COMPONENT gui)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/servotrim.svg DESTINATION share/icons/hicolor/scalable/apps
  COMPONENT gui)
set(metainfo ${CMAKE_CURRENT_BINARY_DIR}/org.servotrim_project.servotrim.metainfo.xml)
configure_file(${PROJECT_SOURCE_DIR}/packaging/org.servotrim_project.servotrim.metainfo.xml ${metainfo} @ONLY)
install(FILES ${metainfo} DESTINATION share/metainfo COMPONENT gui)

# A native package's changelog, compressed without a time stamp in the header.
set(changelog_gz ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${changelog_gz}
  COMMAND gzip -9 -n -c ${PROJECT_SOURCE_DIR}/packaging/changelog > ${changelog_gz}
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog)
add_custom_target(servotrim_changelog ALL DEPENDS ${changelog_gz})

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

foreach(component cli gui)
  set(package servotrim-${component})
  if(component STREQUAL gui)
    set(package servotrim)
  endif()
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${changelog_gz} DESTINATION share/doc/${package}
    COMPONENT ${component})
endforeach()
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/servotrim.1.gz DESTINATION share/man/man1 COMPONENT gui)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/servotrim-cli.1.gz ${CMAKE_CURRENT_BINARY_DIR}/tq8sim.1.gz
  DESTINATION share/man/man1 COMPONENT cli)

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL cli gui)
set(CPACK_PACKAGE_NAME servotrim)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "servotrim developers <servotrim@servotrim-project.org>")
set(CPACK_DEBIAN_CLI_PACKAGE_NAME servotrim-cli)
set(CPACK_DEBIAN_CLI_DESCRIPTION "command line and virtual motor for TQ8 servo motors
servotrim-cli reads and changes the parameters of TQ8 integrated servo
motors on a serial line, backs up, compares and restores all motor data and
carries their motion points, for scripts and automation. tq8sim serves a
virtual TQ8 motor on a pseudo-terminal so that everything runs without
hardware. This package also holds the data files both programs use.")
set(CPACK_DEBIAN_GUI_PACKAGE_NAME servotrim)
set(CPACK_DEBIAN_GUI_PACKAGE_DEPENDS "servotrim-cli (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_GUI_DESCRIPTION "configuration and test tool for TQ8 servo motors
servotrim reads and changes the parameters of TQ8 integrated servo motors on
a serial line, tunes their gains, edits and runs their motion points, plots
sampled quantities, runs the initial setting wizard and backs up and
restores all motor data. A virtual motor is built in.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
