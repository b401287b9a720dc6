# Installing Perch like a desktop game, and packaging it as a .deb:
#   cmake --install build [--prefix DIR]     bin/perch, share/perch/assets, the
#                                             recorded tap scripts, the desktop entry,
#                                             hicolor icons, metainfo and its
#                                             screenshots, the man page, copyright
#                                             and changelog
#   (cd build && cpack -G DEB)                perch_<version>_<arch>.deb, with the
#                                             binary in /usr/games as Debian keeps games
include(GNUInstallDirs)

# The app id names the desktop entry, the icon, the metainfo and the window's
# class (which the entry's StartupWMClass repeats, so a dock ties the window
# to its launcher). Lower case, as AppStream wants a component id.
set(PERCH_APP_ID org.perchgame.perch)
set(PERCH_MAINTAINER "Perch developers <developers@perchgame.org>")
set(PERCH_SUMMARY "Bring a chick down from its pile, gently")
set(PERCH_HOMEPAGE "https://perchgame.org/")
set(PERCH_BUGTRACKER "https://perchgame.org/bugs/")
# The long description, as the software centres (metainfo) and apt show it.
file(READ ${CMAKE_SOURCE_DIR}/packaging/description.txt PERCH_DESCRIPTION_LINES)
string(STRIP "${PERCH_DESCRIPTION_LINES}" PERCH_DESCRIPTION_LINES)
string(REPLACE "\n" " " PERCH_DESCRIPTION "${PERCH_DESCRIPTION_LINES}")
set(PERCH_DATA_SUBDIR ${CMAKE_INSTALL_DATADIR}/perch)
set(PERCH_DOC_SUBDIR ${CMAKE_INSTALL_DATADIR}/doc/perch)

# The changelog's newest entry names the version being built, and its date
# is the release's: the metainfo's release date, and the time stamp of every
# file in the .deb (the default SOURCE_DATE_EPOCH), so that two runs of cpack
# make the same bytes without anything set.
file(STRINGS ${CMAKE_SOURCE_DIR}/packaging/changelog.in changelog_head LIMIT_COUNT 1)
if(NOT changelog_head MATCHES "^perch \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog.in starts with '${changelog_head}': "
                      "add an entry for version ${PROJECT_VERSION}")
endif()
file(STRINGS ${CMAKE_SOURCE_DIR}/packaging/changelog.in changelog_trailer REGEX "^ -- " LIMIT_COUNT 1)
string(REGEX REPLACE "^ -- .*  " "" changelog_date "${changelog_trailer}")
execute_process(COMMAND date -u -d "${changelog_date}" +%s
                OUTPUT_VARIABLE PERCH_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE date_status ERROR_QUIET)
if(NOT date_status EQUAL 0 OR NOT PERCH_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
  message(FATAL_ERROR "packaging/changelog.in: no date in its newest entry's last line "
                      "'${changelog_trailer}'")
endif()
execute_process(COMMAND date -u -d "@${PERCH_SOURCE_DATE_EPOCH}" +%Y-%m-%d
                OUTPUT_VARIABLE PERCH_RELEASE_DATE OUTPUT_STRIP_TRAILING_WHITESPACE)

# Where the binary looks for its assets (after $PERCH_ASSETS_DIR and a folder
# beside itself): the installed data folder, found from the binary's own place
# so that any prefix works, then the source tree it was built from. bin/ and
# games/ are siblings, so the same relative path serves both.
file(RELATIVE_PATH PERCH_DATA_FROM_BIN
     ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DATADIR}/perch)
target_compile_definitions(engine PRIVATE
  PERCH_DATA_FROM_BIN="${PERCH_DATA_FROM_BIN}"
  PERCH_SOURCE_ASSETS_DIR="${PERCH_ASSETS_DIR}"
  PERCH_APP_ID="${PERCH_APP_ID}")

install(TARGETS perch RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/assets/ DESTINATION ${PERCH_DATA_SUBDIR}/assets
        PATTERN "manifest.tsv" EXCLUDE)
# Every level's recorded solution, for `perch --level N --replay .../levelN.txt`.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/levels/scripts/ DESTINATION ${PERCH_DATA_SUBDIR}/scripts
        FILES_MATCHING PATTERN "level*.txt")
configure_file(${CMAKE_SOURCE_DIR}/packaging/perch.desktop.in ${CMAKE_BINARY_DIR}/${PERCH_APP_ID}.desktop @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/${PERCH_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size 48 64 128 256)
  install(FILES ${CMAKE_SOURCE_DIR}/assets/icon_${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME ${PERCH_APP_ID}.png)
endforeach()

# The software centre's pictures, drawn by the game itself (headless) at a
# desktop window's size and a phone's: the name, the caption, the launch.
# They are installed in share/perch/screenshots and published under the
# homepage's screenshots/, where the metainfo links them.
set(PERCH_SCREENSHOTS title level14-won level21-phone)
set(shot_title "The title screen" "--frames 90")
set(shot_level14-won "Level 14 won with three stars"
    "--level 14 --replay ${CMAKE_SOURCE_DIR}/levels/scripts/level14.txt --frames 5000")
set(shot_level21-phone "Level 21 at night, on a phone" "--device 720x1280 --level 21 --frames 120")
set(PERCH_METAINFO_SCREENSHOTS "")
set(shot_files "")
set(shot_type " type=\"default\"")
file(GLOB_RECURSE shot_inputs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/*)
foreach(name ${PERCH_SCREENSHOTS})
  list(GET shot_${name} 0 caption)
  list(GET shot_${name} 1 launch)
  string(APPEND PERCH_METAINFO_SCREENSHOTS
         "    <screenshot${shot_type}>\n"
         "      <caption>${caption}</caption>\n"
         "      <image>${PERCH_HOMEPAGE}screenshots/${name}.png</image>\n"
         "    </screenshot>\n")
  set(shot_type "")
  set(file ${CMAKE_BINARY_DIR}/screenshots/${name}.png)
  add_custom_command(OUTPUT ${file}
    COMMAND ${CMAKE_COMMAND} -DPERCH=$<TARGET_FILE:perch> -DOUT=${file} "-DARGS=${launch}"
            -DWORK=${CMAKE_BINARY_DIR}/screenshots/${name}-progress
            -P ${CMAKE_SOURCE_DIR}/packaging/screenshot.cmake
    DEPENDS perch ${shot_inputs} ${CMAKE_SOURCE_DIR}/packaging/screenshot.cmake
            ${CMAKE_SOURCE_DIR}/levels/scripts/level14.txt
    VERBATIM)
  list(APPEND shot_files ${file})
endforeach()
# (an instrumented build is for the tests only: it packages nothing)
if(NOT PERCH_SANITIZE AND NOT PERCH_FUZZ)
  add_custom_target(perch_screenshots ALL DEPENDS ${shot_files})
  install(FILES ${shot_files} DESTINATION ${PERCH_DATA_SUBDIR}/screenshots)
endif()
configure_file(${CMAKE_SOURCE_DIR}/packaging/perch.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/${PERCH_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/${PERCH_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The man page (section 6, games) and the changelog, compressed as Debian
# wants them: at the highest level, with no name or time stamp inside, so the
# same sources make the same bytes.
configure_file(${CMAKE_SOURCE_DIR}/packaging/perch.6 ${CMAKE_BINARY_DIR}/packaging/perch.6 @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/packaging/copyright.in ${CMAKE_BINARY_DIR}/packaging/copyright @ONLY)
find_program(GZIP gzip REQUIRED)
foreach(doc perch.6 changelog)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/${doc}.gz
    COMMAND ${GZIP} -9nf -k ${CMAKE_BINARY_DIR}/packaging/${doc}
    DEPENDS ${CMAKE_BINARY_DIR}/packaging/${doc} VERBATIM)
endforeach()
add_custom_target(perch_docs ALL DEPENDS
  ${CMAKE_BINARY_DIR}/packaging/perch.6.gz ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
install(FILES ${CMAKE_BINARY_DIR}/packaging/perch.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${CMAKE_BINARY_DIR}/packaging/changelog.gz ${CMAKE_BINARY_DIR}/packaging/copyright
        DESTINATION ${PERCH_DOC_SUBDIR})

set(CPACK_PACKAGE_NAME perch)
set(CPACK_PACKAGE_VENDOR "Perch")
set(CPACK_PACKAGE_CONTACT "${PERCH_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "physics puzzle game: bring a chick down from its pile")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "${PERCH_SUMMARY}.\n${PERCH_DESCRIPTION_LINES}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${PERCH_HOMEPAGE}")
# The libraries the binary links, as Debian package names (dpkg-shlibdeps),
# and SDL_image and SDL_mixer, which it loads itself when first needed: at
# least the versions whose headers it was built with.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libsdl2-image-2.0-0 (>= ${SDL2_IMAGE_VERSION}), libsdl2-mixer-2.0-0 (>= ${SDL2_MIXER_VERSION})")
# Debian's layout, applied to CPack's staging tree: see deb_layout.cmake.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/packaging/deb_layout.cmake)
set(CPACK_PERCH_STRIP ${CMAKE_STRIP})
set(CPACK_PERCH_APP_ID ${PERCH_APP_ID})
set(CPACK_PERCH_LINTIAN_OVERRIDES ${CMAKE_SOURCE_DIR}/packaging/lintian-overrides)
# The changelog's date unless SOURCE_DATE_EPOCH is set: see cpack_options.cmake.
set(CPACK_PERCH_SOURCE_DATE_EPOCH ${PERCH_SOURCE_DATE_EPOCH})
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_SOURCE_DIR}/packaging/cpack_options.cmake)
include(CPack)

# The desktop entry and the metainfo stay valid (the validators come from
# desktop-file-utils and appstream, installed by scripts/setup).
find_program(DESKTOP_FILE_VALIDATE desktop-file-validate)
find_program(APPSTREAMCLI appstreamcli)
if(DESKTOP_FILE_VALIDATE)
  add_test(NAME Packaging.DesktopEntryValidates
           COMMAND ${DESKTOP_FILE_VALIDATE} ${CMAKE_BINARY_DIR}/${PERCH_APP_ID}.desktop)
  set_tests_properties(Packaging.DesktopEntryValidates PROPERTIES FAIL_REGULAR_EXPRESSION "warning|error")
endif()
if(APPSTREAMCLI)
  # Not even a pedantic note (the screenshots' addresses are not fetched here).
  add_test(NAME Packaging.MetainfoValidates
           COMMAND ${APPSTREAMCLI} validate --pedantic --no-net ${CMAKE_BINARY_DIR}/${PERCH_APP_ID}.metainfo.xml)
  set_tests_properties(Packaging.MetainfoValidates PROPERTIES FAIL_REGULAR_EXPRESSION "(^|\n)[EWIP]: ")
endif()

# lintian (installed by scripts/setup) passes the package with no error and
# no warning. The package is made from the plain build, not an instrumented one.
find_program(LINTIAN lintian)
if(LINTIAN AND NOT PERCH_SANITIZE AND NOT PERCH_FUZZ)
  add_test(NAME Packaging.LintianPassesTheDeb
           COMMAND ${CMAKE_SOURCE_DIR}/packaging/lintian_check.sh ${CMAKE_CPACK_COMMAND} ${CMAKE_BINARY_DIR})
  set_tests_properties(Packaging.LintianPassesTheDeb PROPERTIES TIMEOUT 600)
endif()
find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
if(DPKG_SHLIBDEPS AND NOT PERCH_SANITIZE AND NOT PERCH_FUZZ)
  add_test(NAME Packaging.TwoDebsOfOneBuildAreTheSame
           COMMAND ${CMAKE_SOURCE_DIR}/packaging/same_deb.sh ${CMAKE_CPACK_COMMAND} ${CMAKE_BINARY_DIR})
  set_tests_properties(Packaging.TwoDebsOfOneBuildAreTheSame PROPERTIES TIMEOUT 600)
endif()
