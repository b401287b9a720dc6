# Installing Perch like a desktop game, and packaging it as a .deb:
#   cmake --install build [--prefix DIR]     bin/perch, share/perch/assets, the
#                                             desktop entry, hicolor icons, metainfo,
#                                             the man page, copyright and changelog
#   (cd build && cpack -G DEB)                perch_<version>_<arch>.deb, with the
#                                             binary in /usr/games as Debian keeps games
include(GNUInstallDirs)

set(PERCH_APP_ID org.perchgame.Perch)
set(PERCH_MAINTAINER "Perch developers <developers@perchgame.org>")
set(PERCH_SUMMARY "Bring a chick down from its pile, gently")
set(PERCH_RELEASE_DATE 2026-12-23)
# The long description, as the software centres (metainfo) and apt show it.
file(READ ${CMAKE_SOURCE_DIR}/packaging/description.txt PERCH_DESCRIPTION_LINES)
string(STRIP "${PERCH_DESCRIPTION_LINES}" PERCH_DESCRIPTION_LINES)
string(REPLACE "\n" " " PERCH_DESCRIPTION "${PERCH_DESCRIPTION_LINES}")
set(PERCH_DATA_SUBDIR ${CMAKE_INSTALL_DATADIR}/perch)
set(PERCH_DOC_SUBDIR ${CMAKE_INSTALL_DATADIR}/doc/perch)

# The changelog's newest entry names the version being built.
file(STRINGS ${CMAKE_SOURCE_DIR}/packaging/changelog.in changelog_head LIMIT_COUNT 1)
if(NOT changelog_head MATCHES "^perch \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog.in starts with '${changelog_head}': "
                      "add an entry for version ${PROJECT_VERSION}")
endif()

# Where the binary looks for its assets (after $PERCH_ASSETS_DIR and a folder
# beside itself): the installed data folder, found from the binary's own place
# so that any prefix works, then the source tree it was built from. bin/ and
# games/ are siblings, so the same relative path serves both.
file(RELATIVE_PATH PERCH_DATA_FROM_BIN
     ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DATADIR}/perch)
target_compile_definitions(engine PRIVATE
  PERCH_DATA_FROM_BIN="${PERCH_DATA_FROM_BIN}"
  PERCH_SOURCE_ASSETS_DIR="${PERCH_ASSETS_DIR}")

install(TARGETS perch RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/assets/ DESTINATION ${PERCH_DATA_SUBDIR}/assets
        PATTERN "manifest.tsv" EXCLUDE)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/${PERCH_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size 48 64 128 256)
  install(FILES ${CMAKE_SOURCE_DIR}/assets/icon_${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME ${PERCH_APP_ID}.png)
endforeach()
configure_file(${CMAKE_SOURCE_DIR}/packaging/${PERCH_APP_ID}.metainfo.xml.in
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
include(CPack)

# The desktop entry and the metainfo stay valid (the validators come from
# desktop-file-utils and appstream, installed by scripts/setup).
find_program(DESKTOP_FILE_VALIDATE desktop-file-validate)
find_program(APPSTREAMCLI appstreamcli)
if(DESKTOP_FILE_VALIDATE)
  add_test(NAME Packaging.DesktopEntryValidates
           COMMAND ${DESKTOP_FILE_VALIDATE} ${CMAKE_SOURCE_DIR}/packaging/${PERCH_APP_ID}.desktop)
endif()
if(APPSTREAMCLI)
  add_test(NAME Packaging.MetainfoValidates
           COMMAND ${APPSTREAMCLI} validate --no-net ${CMAKE_BINARY_DIR}/${PERCH_APP_ID}.metainfo.xml)
endif()

# lintian (installed by scripts/setup) passes the package with no error and
# no warning. The package is made from the plain build, not an instrumented one.
find_program(LINTIAN lintian)
if(LINTIAN AND NOT PERCH_SANITIZE AND NOT PERCH_FUZZ)
  add_test(NAME Packaging.LintianPassesTheDeb
           COMMAND ${CMAKE_SOURCE_DIR}/packaging/lintian_check.sh ${CMAKE_CPACK_COMMAND} ${CMAKE_BINARY_DIR})
  set_tests_properties(Packaging.LintianPassesTheDeb PROPERTIES TIMEOUT 600)
endif()
