# What an installed game needs beside its binary (the icon drawn by the game's own screen model,
# the menu entry, the AppStream metadata, the manual page, the copyright file and a changelog),
# the install rules that put them where Debian looks for them, and the Debian package made of
# them by CPack. `cpack -G DEB` in a build directory makes dessin_<version>_<arch>.deb.

include(GNUInstallDirs)
find_package(ZLIB REQUIRED)

# The icon: an SVG of cells and PNGs at the usual sizes of the hicolor theme.
set(DESSIN_ICON_SIZES 48 64 128 256)
set(DESSIN_ICON_DIR ${DESSIN_GENERATED}/icons)
set(dessin_icon_files ${DESSIN_ICON_DIR}/scalable/apps/dessin.svg)
foreach(size IN LISTS DESSIN_ICON_SIZES)
    list(APPEND dessin_icon_files ${DESSIN_ICON_DIR}/${size}x${size}/apps/dessin.png)
endforeach()
dessin_generator(make_icon dessin_make_icon)
if(TARGET make_icon)
    target_link_libraries(make_icon PRIVATE dessin_screen_model ZLIB::ZLIB)
endif()
add_custom_command(
    OUTPUT ${dessin_icon_files}
    COMMAND ${dessin_make_icon} ${DESSIN_ICON_DIR} ${DESSIN_ICON_SIZES}
    DEPENDS ${dessin_make_icon}
    COMMENT "Drawing the icon")

# Debian wants the manual page and the changelog compressed, without a time stamp.
string(TIMESTAMP dessin_changelog_date "%a, %d %b %Y 00:00:00 +0000" UTC)
file(CONFIGURE OUTPUT ${DESSIN_GENERATED}/doc/changelog CONTENT
"dessin (${PROJECT_VERSION}) unstable; urgency=medium

  * Release ${PROJECT_VERSION}.

 -- The dessin developers <dessin@example.org>  ${dessin_changelog_date}
")
add_custom_command(
    OUTPUT ${DESSIN_GENERATED}/doc/changelog.gz
    COMMAND gzip -9nkf ${DESSIN_GENERATED}/doc/changelog
    DEPENDS ${DESSIN_GENERATED}/doc/changelog
    COMMENT "Compressing the changelog")
add_custom_command(
    OUTPUT ${DESSIN_GENERATED}/man/dessin.6.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/data/dessin.6 ${DESSIN_GENERATED}/man/dessin.6
    COMMAND gzip -9nf ${DESSIN_GENERATED}/man/dessin.6
    DEPENDS ${CMAKE_SOURCE_DIR}/data/dessin.6
    COMMENT "Compressing the manual page")
add_custom_target(dessin_install_data ALL
    DEPENDS ${dessin_icon_files} ${DESSIN_GENERATED}/doc/changelog.gz
            ${DESSIN_GENERATED}/man/dessin.6.gz)

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
install(TARGETS dessin RUNTIME DESTINATION games)
install(FILES data/dessin.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES data/dessin.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
    RENAME org.example.dessin.metainfo.xml)
install(FILES ${DESSIN_ICON_DIR}/scalable/apps/dessin.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size IN LISTS DESSIN_ICON_SIZES)
    install(FILES ${DESSIN_ICON_DIR}/${size}x${size}/apps/dessin.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${DESSIN_GENERATED}/man/dessin.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES data/copyright ${DESSIN_GENERATED}/doc/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME dessin)
set(CPACK_PACKAGE_VENDOR "The dessin developers")
set(CPACK_PACKAGE_CONTACT "The dessin developers <dessin@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "drawing game with coloured blocks, in French")
set(CPACK_PACKAGE_DESCRIPTION
"A pencil moves over a black board of 80 x 25 character cells with the arrow
keys and paints solid blocks in one of eight colours. The game shows itself in
one 640 x 350, 16-colour window in the IBM PC code page 437 font, or in the
terminal when no window can be opened. Its texts are in French.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Packaging takes what is built; it must not rebuild under the feet of running tests.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
include(CPack)

if(DESSIN_TESTS)
    # A cross build has GoogleTest from its sources already (tests/CMakeLists.txt).
    if(NOT TARGET GTest::gtest_main)
        find_package(GTest REQUIRED)
    endif()
    include(GoogleTest)
    # The icon files decode, and every size shows the same picture in the game's colours.
    add_executable(icon_tests tests/unit/icon_tests.cpp)
    target_link_libraries(icon_tests PRIVATE dessin_screen_model ZLIB::ZLIB GTest::gtest_main)
    list(JOIN DESSIN_ICON_SIZES " " dessin_icon_sizes_text)
    target_compile_definitions(icon_tests PRIVATE
        DESSIN_ICON_DIR="${DESSIN_ICON_DIR}" DESSIN_ICON_SIZES="${dessin_icon_sizes_text}")
    add_dependencies(icon_tests dessin_install_data)
    gtest_discover_tests(icon_tests DISCOVERY_TIMEOUT 60)

    # The package built from this build directory, its contents, its validators, and the
    # packaged game in Xvfb and with nowhere to show itself.
    # Only for the build as released: a sanitized binary is not what gets packaged.
    if(DESSIN_SANITIZE STREQUAL "")
        add_test(NAME package_tests
            COMMAND bash ${CMAKE_SOURCE_DIR}/tests/e2e/package_tests.sh ${CMAKE_BINARY_DIR})
        set_tests_properties(package_tests PROPERTIES TIMEOUT 300 RUN_SERIAL TRUE LABELS e2e)
    endif()
endif()
