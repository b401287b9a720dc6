# Run by CPack on its staging tree, after the install and before the .deb is
# made from it: Debian keeps a game's binary in /usr/games (a plain
# `cmake --install` keeps bin/, which any PATH has), so the binary moves
# there and the desktop entry names it; the binary loses the sections that
# Debian's own packages strip (.comment, .note) besides its symbols; and
# lintian's overrides for the package come along.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
set(usr "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
if(NOT EXISTS "${usr}/bin/perch")
  message(FATAL_ERROR "deb_layout: no ${usr}/bin/perch to move to games/")
endif()
file(MAKE_DIRECTORY "${usr}/games")
file(RENAME "${usr}/bin/perch" "${usr}/games/perch")
file(GLOB left "${usr}/bin/*")
if(NOT left)
  file(REMOVE_RECURSE "${usr}/bin")
endif()
execute_process(COMMAND "${CPACK_PERCH_STRIP}" --remove-section=.comment --remove-section=.note
                        --strip-unneeded "${usr}/games/perch"
                RESULT_VARIABLE stripped)
if(NOT stripped EQUAL 0)
  message(FATAL_ERROR "deb_layout: strip failed on ${usr}/games/perch")
endif()
set(entry "${usr}/share/applications/${CPACK_PERCH_APP_ID}.desktop")
file(READ "${entry}" text)
string(REGEX REPLACE "\nExec=perch" "\nExec=${CPACK_PACKAGING_INSTALL_PREFIX}/games/perch" text "${text}")
file(WRITE "${entry}" "${text}")
file(MAKE_DIRECTORY "${usr}/share/lintian/overrides")
configure_file("${CPACK_PERCH_LINTIAN_OVERRIDES}" "${usr}/share/lintian/overrides/perch" COPYONLY)
