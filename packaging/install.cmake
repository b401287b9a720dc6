# Installing Perch like a desktop game, and packaging it as a .deb:
#   cmake --install build [--prefix DIR]     bin/perch, share/perch/assets, the
#                                             desktop entry, hicolor icons, metainfo
#   (cd build && cpack -G DEB)                perch_<version>_<arch>.deb
include(GNUInstallDirs)

set(PERCH_APP_ID org.perchgame.Perch)
set(PERCH_DATA_SUBDIR ${CMAKE_INSTALL_DATADIR}/perch)

# Where the binary looks for its assets (after $PERCH_ASSETS_DIR and a folder
# beside itself): the installed data folder, found from the binary's own place
# so that any prefix works, then the source tree it was built from.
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

set(CPACK_PACKAGE_NAME perch)
set(CPACK_PACKAGE_VENDOR "Perch")
set(CPACK_PACKAGE_CONTACT "Perch developers <perch@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "physics puzzle game: bring a chick down from its pile")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
# The libraries the binary links, as Debian package names (dpkg-shlibdeps),
# and SDL_image and SDL_mixer, which it loads itself when first needed.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsdl2-image-2.0-0, libsdl2-mixer-2.0-0")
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
