# SPDX-License-Identifier: Apache-2.0
# The command line for Windows users as one zip (package preset windows-zip):
# servotrim-cli.exe, the data files under data\ (seeded into
# %APPDATA%\servotrim on the first start), the manual as plain text and the
# licence. Unpacked anywhere, it runs without installing anything.
install(TARGETS servotrim-cli RUNTIME DESTINATION .)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/ DESTINATION data)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)

# The manual page as text, without the terminal's bold and underline.
find_program(SERVOTRIM_GROFF groff REQUIRED)
set(manual_text ${CMAKE_CURRENT_BINARY_DIR}/servotrim-cli.txt)
set(manual_page ${CMAKE_CURRENT_BINARY_DIR}/man/servotrim-cli.1)
configure_file(${PROJECT_SOURCE_DIR}/packaging/man/servotrim-cli.1 ${manual_page} @ONLY)
add_custom_command(OUTPUT ${manual_text}
  COMMAND ${SERVOTRIM_GROFF} -t -man -Tascii -P-cbou ${manual_page} > ${manual_text}
  DEPENDS ${manual_page})
add_custom_target(servotrim_manual_text ALL DEPENDS ${manual_text})
install(FILES ${manual_text} DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME servotrim-cli)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME servotrim-cli-${PROJECT_VERSION}-windows-x64)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
