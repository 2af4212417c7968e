# Installing the game the way Debian installs games, and its Debian package.
#
#   <prefix>/lib/games/crystalcore/   the executable beside every data file:
#                                     the game reads its data from its own folder
#   <prefix>/games/crystalcore        a link to it, so the name runs from anywhere
#   <prefix>/share/...                desktop entry, icons, manual page,
#                                     AppStream metadata, copyright, changelog
#
# Included after the tools: the data generator names the files it makes in
# GAME_DATA_FILES, GAME_ICON_DIR and GAME_ICON_SIZES.

set(PACKAGING_SOURCE ${CMAKE_SOURCE_DIR}/packaging)
set(PACKAGING_OUT ${CMAKE_BINARY_DIR}/packaging)
set(GAME_INSTALL_DIR lib/games/crystalcore)
# The AppStream component id wants a reverse domain name; the project has no
# domain of its own yet, so this is a placeholder to replace when it has one.
set(APPSTREAM_ID org.example.crystalcore)

# The release number and day come from the top entry of the Debian changelog,
# the one place a release is written down.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PACKAGING_SOURCE}/changelog)
file(STRINGS ${PACKAGING_SOURCE}/changelog CHANGELOG_HEAD LIMIT_COUNT 1)
file(STRINGS ${PACKAGING_SOURCE}/changelog CHANGELOG_TRAILER REGEX "^ -- " LIMIT_COUNT 1)
if(NOT CHANGELOG_HEAD MATCHES "^crystalcore \\(([^)]+)\\) ")
  message(FATAL_ERROR "packaging/changelog: no version in its first line")
endif()
set(RELEASE_VERSION ${CMAKE_MATCH_1})
if(NOT CHANGELOG_TRAILER MATCHES ", ([0-9]+) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
  message(FATAL_ERROR "packaging/changelog: no date in the first entry's trailer")
endif()
set(release_day ${CMAKE_MATCH_1})
set(release_year ${CMAKE_MATCH_3})
set(month_names Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND month_names ${CMAKE_MATCH_2} release_month)
math(EXPR release_month "${release_month} + 1")
if(release_day LESS 10)
  set(release_day 0${release_day})
endif()
if(release_month LESS 10)
  set(release_month 0${release_month})
endif()
set(RELEASE_DATE ${release_year}-${release_month}-${release_day})

file(MAKE_DIRECTORY ${PACKAGING_OUT})
configure_file(${PACKAGING_SOURCE}/crystalcore.6.in ${PACKAGING_OUT}/crystalcore.6 @ONLY)
configure_file(${PACKAGING_SOURCE}/crystalcore.metainfo.xml.in
  ${PACKAGING_OUT}/${APPSTREAM_ID}.metainfo.xml @ONLY)
configure_file(${PACKAGING_SOURCE}/changelog ${PACKAGING_OUT}/changelog COPYONLY)

# Debian ships manual pages and changelogs compressed, without a time stamp
# in the gzip header so that the package comes out the same on every build.
find_program(GZIP_PROGRAM gzip REQUIRED)
set(PACKAGING_GZ ${PACKAGING_OUT}/crystalcore.6.gz ${PACKAGING_OUT}/changelog.gz)
foreach(gz ${PACKAGING_GZ})
  string(REGEX REPLACE "\\.gz$" "" plain ${gz})
  add_custom_command(OUTPUT ${gz}
    COMMAND ${GZIP_PROGRAM} -9nkf ${plain}
    DEPENDS ${plain}
    VERBATIM)
endforeach()
add_custom_target(packaging_files ALL DEPENDS ${PACKAGING_GZ})

# A relative link works under any prefix and in a staging directory (DESTDIR).
file(CREATE_LINK ../${GAME_INSTALL_DIR}/crystalcore ${PACKAGING_OUT}/crystalcore SYMBOLIC)

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS crystalcore RUNTIME DESTINATION ${GAME_INSTALL_DIR})
install(FILES ${GAME_DATA_FILES} DESTINATION ${GAME_INSTALL_DIR})
install(FILES ${PACKAGING_OUT}/crystalcore DESTINATION games)
install(FILES ${PACKAGING_SOURCE}/crystalcore.desktop DESTINATION share/applications)
foreach(size ${GAME_ICON_SIZES})
  install(FILES ${GAME_ICON_DIR}/icon-${size}.png
    DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME crystalcore.png)
endforeach()
install(FILES ${PACKAGING_OUT}/crystalcore.6.gz DESTINATION share/man/man6)
install(FILES ${PACKAGING_OUT}/${APPSTREAM_ID}.metainfo.xml DESTINATION share/metainfo)
install(FILES ${PACKAGING_SOURCE}/copyright ${PACKAGING_OUT}/changelog.gz
  DESTINATION share/doc/crystalcore)
install(FILES ${PACKAGING_SOURCE}/lintian-overrides
  DESTINATION share/lintian/overrides RENAME crystalcore)

# The Debian package: `cpack` in the build directory makes
# crystalcore_<version>_<architecture>.deb there.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME crystalcore)
set(CPACK_PACKAGE_VERSION ${RELEASE_VERSION})
set(CPACK_PACKAGE_CONTACT "crystalcore maintainers <maintainers@users.noreply.c-seed-2d04f2b2.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "robot maze action game with a turning view")
set(CPACK_PACKAGE_DESCRIPTION
  "You drive a robot through a generated maze of soil rings, seen from above
with a view that turns with your robot, past about a thousand enemy robots,
to the crystal at the centre. Enemy shots cost energy; energy pick-ups
restore it; your own shots destroy robots.

All of its pictures, sounds and music are made by its own generator.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries come from dpkg-shlibdeps, which reads what the executable links
# (the Allegro 4.4 runtime, the C and C++ libraries); the music needs freepats.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS freepats)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
