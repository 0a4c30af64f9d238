# What `cmake --install` puts where, and the Debian package that CPack makes
# of it (scripts/package). The manual page, the icons, the AppStream metadata
# and the changelog are made in the build; the program and its content are
# placed as the top level's VANRIDE_INSTALL_* say.
if(EMSCRIPTEN OR CMAKE_CROSSCOMPILING)
  return()  # the build tools below run on the machine that builds
endif()
include(GNUInstallDirs)
# Installing (and so CPack) takes what is built: scripts/package builds the
# program and its data, not every test and benchmark of the build folder.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(VANRIDE_APP_ID invalid.vanride.vanride)
set(VANRIDE_MAINTAINER "vanride developers <developers@vanride.invalid>"
  CACHE STRING "The package's maintainer, as Debian writes one")
set(made ${CMAKE_BINARY_DIR}/data)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

# The manual page, from the table of options that --help reads.
add_executable(make_manual tools/make_manual.cpp)
target_link_libraries(make_manual PRIVATE vanride_app)
target_compile_definitions(make_manual PRIVATE VANRIDE_VERSION="${PROJECT_VERSION}")
add_custom_command(OUTPUT ${made}/vanride.6.gz
  COMMAND make_manual ${made}/vanride.6
  COMMAND gzip -9nf ${made}/vanride.6
  DEPENDS make_manual VERBATIM)

# The icons at the hicolor sizes, drawn by our generator.
execute_process(COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/tools/make_icons.py --list
  OUTPUT_VARIABLE icon_list OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
string(REPLACE "\n" ";" icon_list "${icon_list}")
list(TRANSFORM icon_list PREPEND ${made}/icons/)
add_custom_command(OUTPUT ${icon_list}
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/tools/make_icons.py ${made}/icons
  DEPENDS tools/make_icons.py tools/make_ui.py VERBATIM)

configure_file(data/${VANRIDE_APP_ID}.metainfo.xml.in ${made}/${VANRIDE_APP_ID}.metainfo.xml @ONLY)
configure_file(data/changelog.in ${made}/changelog @ONLY)
add_custom_command(OUTPUT ${made}/changelog.gz
  COMMAND gzip -9nkf ${made}/changelog
  DEPENDS ${made}/changelog VERBATIM)
add_custom_target(vanride_data ALL DEPENDS ${made}/vanride.6.gz ${icon_list} ${made}/changelog.gz)

# Resolved at start, read-only after (lintian asks this of a packaged program).
target_link_options(vanride PRIVATE LINKER:-z,relro,-z,now)

install(TARGETS vanride RUNTIME DESTINATION ${VANRIDE_INSTALL_BINDIR})
foreach(module vanride-window vanride-physics)
  if(TARGET ${module})
    target_link_options(${module} PRIVATE LINKER:-z,relro,-z,now)
    install(TARGETS ${module} LIBRARY DESTINATION ${VANRIDE_INSTALL_MODULEDIR}
      PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endif()
endforeach()
install(DIRECTORY content/ DESTINATION ${VANRIDE_INSTALL_DATADIR}/content PATTERN README.md EXCLUDE)
install(FILES ${made}/vanride.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES data/vanride.desktop DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
install(FILES ${made}/${VANRIDE_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo)
install(DIRECTORY ${made}/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons)
install(FILES data/copyright ${made}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The game as installed: a prefix of its own, checked as a player's machine
# would hold it (scripts/check-installed; scripts/test checks the package).
if(VANRIDE_TESTS)
  enable_testing()
  set(root ${CMAKE_BINARY_DIR}/installed)
  add_test(NAME Install.TheInstalledGameRunsOnItsOwnContent
    COMMAND sh -c "rm -rf \"$1\" && cmake --install \"$2\" --prefix \"$1/usr\" >/dev/null && \"$3\" \"$1\""
      sh ${root} ${CMAKE_BINARY_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/scripts/check-installed)
endif()

# The Debian package. Its library dependencies come from what the program
# links (dpkg-shlibdeps); the fonts are data, so they are named.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vanride)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "passenger van driving game")
set(CPACK_PACKAGE_DESCRIPTION "A single-player 3D driving game. Drive a passenger van through five
scripted levels: pick passengers up at their stops, drive them along city
and country roads past the zoo, drop them off, watch short cutscenes and
earn cash. Around the levels: a profile, vans and drivers to buy or unlock,
weather choices, a level list with locks, a daily reward and settings.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VANRIDE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-dejavu-core)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
