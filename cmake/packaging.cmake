# The game installed the way Debian installs its games, and the packages CPack
# makes of that: a .deb and a .tar.gz of the same files. scripts/build-package.sh
# configures a Release folder for them and runs `cmake --build ... --target package`.
#
#   /usr/games/vardomine                  a launcher that runs the game inside its data folder
#   /usr/lib/games/vardomine/vardomine    the program
#   /usr/share/games/vardomine/           back.png, chara.png, chara2.png, bgm.ptcop
#   /usr/share/applications, metainfo, icons/hicolor, man/man6, doc/vardomine
#
# The Windows build packs a zip instead (below): vardomine.exe, its data files,
# a read-me and the licences, all in one folder that runs wherever it is unpacked.
set(VARDOMINE_VERSION ${PROJECT_VERSION})
# The reverse-DNS id software centres expect: the desktop entry, the AppStream
# file and the icons are all named by it.
set(VARDOMINE_APP_ID io.github.vardomine.vardomine)
# No licence has been chosen for the game yet; whoever chooses one sets it
# here (an SPDX name, and its text as DEP-5 wants it: every line indented,
# empty lines as " .").
set(VARDOMINE_LICENSE LicenseRef-proprietary CACHE STRING "SPDX licence of the game, its art and its tune")
set(VARDOMINE_LICENSE_TEXT " No licence has been granted yet: all rights reserved."
  CACHE STRING "The licence's text, in DEP-5 form")
set(VARDOMINE_MAINTAINER "VARDOMINE maintainers <maintainers@users.noreply.c-seed-19d774d3.example>"
  CACHE STRING "Who answers for the packages")

# The same files give the same package bytes, built anywhere at any time:
# dated by the last commit (cmake/cpack_project_config.cmake), the archives'
# members sorted and owned by root (cmake/cpack_post_build.cmake).
find_program(VARDOMINE_PYTHON NAMES python3)
set(CPACK_VARDOMINE_PYTHON ${VARDOMINE_PYTHON})
set(CPACK_VARDOMINE_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/cpack_project_config.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/cpack_post_build.cmake)

if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
  set(packaging_out ${CMAKE_BINARY_DIR}/packaging)
  # The program's icon and version resource, numbers taken from the version.
  string(REGEX MATCH "^([0-9]+)\\.([0-9]+)\\.([0-9]+)$" version_parts ${VARDOMINE_VERSION})
  set(VARDOMINE_VERSION_MAJOR ${CMAKE_MATCH_1})
  set(VARDOMINE_VERSION_MINOR ${CMAKE_MATCH_2})
  set(VARDOMINE_VERSION_PATCH ${CMAKE_MATCH_3})
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/vardomine.rc.in ${packaging_out}/vardomine.rc @ONLY)
  target_sources(vardomine PRIVATE ${packaging_out}/vardomine.rc)
  set_property(SOURCE ${packaging_out}/vardomine.rc APPEND PROPERTY OBJECT_DEPENDS
    ${PROJECT_SOURCE_DIR}/assets/icons/vardomine.ico ${PROJECT_SOURCE_DIR}/packaging/windows/vardomine.manifest)

  # Text files with Windows line ends, for Notepad of any age.
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/README-windows.txt ${packaging_out}/README-windows.txt
    @ONLY NEWLINE_STYLE CRLF)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/linux/copyright ${packaging_out}/COPYRIGHT.txt
    @ONLY NEWLINE_STYLE CRLF)
  configure_file(${PROJECT_SOURCE_DIR}/platform/shared/FONT-LICENSE.md ${packaging_out}/FONT-LICENSE.txt
    @ONLY NEWLINE_STYLE CRLF)
  # libopenmpt is linked into the program, and its BSD licence goes with it.
  configure_file(${VARDOMINE_WINDOWS_DEPS}/share/doc/libopenmpt/LICENSE ${packaging_out}/LIBOPENMPT-LICENSE.txt
    @ONLY NEWLINE_STYLE CRLF)

  # Everything in the zip's one folder: the game reads its data from the
  # working directory, which is the program's folder when it is double-clicked.
  install(TARGETS vardomine RUNTIME DESTINATION .)
  install(FILES
    ${PROJECT_SOURCE_DIR}/assets/back.png
    ${PROJECT_SOURCE_DIR}/assets/chara.png
    ${PROJECT_SOURCE_DIR}/assets/chara2.png
    ${PROJECT_SOURCE_DIR}/assets/bgm.ptcop
    ${packaging_out}/README-windows.txt
    ${packaging_out}/COPYRIGHT.txt
    ${packaging_out}/FONT-LICENSE.txt
    ${packaging_out}/LIBOPENMPT-LICENSE.txt
    DESTINATION .)

  set(CPACK_PACKAGE_NAME vardomine)
  set(CPACK_PACKAGE_VERSION ${VARDOMINE_VERSION})
  set(CPACK_PACKAGE_VENDOR "The VARDOMINE authors")
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SOURCE_GENERATOR "")
  set(CPACK_PACKAGE_FILE_NAME vardomine-${VARDOMINE_VERSION}-windows-${CMAKE_SYSTEM_PROCESSOR})
  # Unpacked, the zip makes one folder of that name rather than spilling its files.
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
  include(CPack)
  return()
endif()

# Linux from here on.
if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
  return()
endif()

set(VARDOMINE_PROGRAM_DIR lib/games/vardomine)
set(VARDOMINE_DATA_DIR share/games/vardomine)
set(VARDOMINE_DOC_DIR share/doc/vardomine)
# The launcher finds both from its own folder, games/.
set(VARDOMINE_DATA_FROM_LAUNCHER ../${VARDOMINE_DATA_DIR})
set(VARDOMINE_PROGRAM_FROM_LAUNCHER ../${VARDOMINE_PROGRAM_DIR}/vardomine)

set(packaging_in ${PROJECT_SOURCE_DIR}/packaging/linux)
set(packaging_out ${CMAKE_BINARY_DIR}/packaging)
# The release notes, kept once, become the Debian changelog and the AppStream releases.
include(${PROJECT_SOURCE_DIR}/cmake/release_notes.cmake)
vardomine_release_notes(${PROJECT_SOURCE_DIR}/packaging/release-notes.txt ${packaging_out}/changelog
  "${VARDOMINE_MAINTAINER}")
configure_file(${packaging_in}/vardomine.sh ${packaging_out}/vardomine @ONLY)
configure_file(${packaging_in}/vardomine.desktop ${packaging_out}/${VARDOMINE_APP_ID}.desktop @ONLY)
configure_file(${packaging_in}/vardomine.metainfo.xml ${packaging_out}/${VARDOMINE_APP_ID}.metainfo.xml @ONLY)
configure_file(${packaging_in}/copyright ${packaging_out}/copyright @ONLY)
# The man page names the data folder as the .deb puts it.
set(VARDOMINE_DATA_DIR_IN_MAN /usr/${VARDOMINE_DATA_DIR})
configure_file(${packaging_in}/vardomine.6 ${packaging_out}/vardomine.6 @ONLY)

# Compressed without a name or a time in the header, so the same text gives the same bytes.
foreach(doc vardomine.6 changelog)
  add_custom_command(OUTPUT ${packaging_out}/${doc}.gz
    COMMAND gzip -9 -n -k -f ${packaging_out}/${doc}
    DEPENDS ${packaging_out}/${doc}
    VERBATIM)
endforeach()
add_custom_target(vardomine_package_docs ALL DEPENDS ${packaging_out}/vardomine.6.gz ${packaging_out}/changelog.gz)

install(TARGETS vardomine RUNTIME DESTINATION ${VARDOMINE_PROGRAM_DIR})
# Stripped as Debian strips: CPack takes the symbols, this the compiler's notes.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${VARDOMINE_PROGRAM_DIR}/vardomine\" RESULT_VARIABLE stripped)
    if(NOT stripped EQUAL 0)
      message(FATAL_ERROR \"strip failed on the program\")
    endif()
  endif()")
install(PROGRAMS ${packaging_out}/vardomine DESTINATION games)
install(FILES
  ${PROJECT_SOURCE_DIR}/assets/back.png
  ${PROJECT_SOURCE_DIR}/assets/chara.png
  ${PROJECT_SOURCE_DIR}/assets/chara2.png
  ${PROJECT_SOURCE_DIR}/assets/bgm.ptcop
  DESTINATION ${VARDOMINE_DATA_DIR})
install(FILES ${packaging_out}/${VARDOMINE_APP_ID}.desktop DESTINATION share/applications)
install(FILES ${packaging_out}/${VARDOMINE_APP_ID}.metainfo.xml DESTINATION share/metainfo)
foreach(size 16 24 32 48 64 128 256)
  install(FILES ${PROJECT_SOURCE_DIR}/assets/icons/vardomine-${size}.png
    DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME ${VARDOMINE_APP_ID}.png)
endforeach()
install(FILES ${packaging_out}/vardomine.6.gz DESTINATION share/man/man6)
install(FILES ${packaging_out}/copyright ${packaging_out}/changelog.gz DESTINATION ${VARDOMINE_DOC_DIR})
# The .tar.gz links libopenmpt into the program, and its BSD licence goes with it.
if(VARDOMINE_LINUX_DEPS)
  install(FILES ${VARDOMINE_LINUX_DEPS}/share/doc/libopenmpt/LICENSE DESTINATION ${VARDOMINE_DOC_DIR}
    RENAME LIBOPENMPT-LICENSE)
endif()

set(CPACK_PACKAGE_NAME vardomine)
set(CPACK_PACKAGE_VERSION ${VARDOMINE_VERSION})
set(CPACK_PACKAGE_VENDOR "The VARDOMINE authors")
set(CPACK_PACKAGE_CONTACT "${VARDOMINE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "look up at the moon while walkers cross the ground")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# The .deb from the everyday build, the .tar.gz from the static one.
if(VARDOMINE_LINUX_DEPS)
  set(CPACK_GENERATOR TGZ)
else()
  set(CPACK_GENERATOR DEB)
endif()
set(CPACK_SOURCE_GENERATOR "")
set(CPACK_PACKAGE_FILE_NAME vardomine-${VARDOMINE_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR})

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "A small night-time action game for the keyboard. A child stands on the
ground under a full moon; holding Up makes it look up, and every moment
spent gazing counts. Walkers cross the ground from both sides, more of
them the longer the player has gazed, and a touch ends the game. Ninety
seconds of gazing win the normal mode; score attack runs until the first
touch.")

include(CPack)
