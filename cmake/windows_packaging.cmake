# What a Windows user gets: dessin.exe with the README and the licences, as an installer made by
# NSIS (into Program Files, with a Start menu entry "Dessin" and an uninstaller) and as a zip.
# `cpack` in a build directory makes dessin-<version>-win64.exe and dessin-<version>-win64.zip.

install(TARGETS dessin RUNTIME DESTINATION .)
install(FILES README.md DESTINATION .)
install(FILES LICENSE DESTINATION . RENAME LICENSE.txt)
# The project's licence and the font's, which the generated glyphs keep.
install(FILES data/copyright DESTINATION . RENAME COPYRIGHT.txt)

set(CPACK_GENERATOR NSIS ZIP)
set(CPACK_PACKAGE_NAME dessin)
set(CPACK_PACKAGE_VENDOR "The dessin developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Dessin, a drawing game with coloured blocks, in French")
set(CPACK_PACKAGE_FILE_NAME dessin-${PROJECT_VERSION}-win64)
set(CPACK_PACKAGE_INSTALL_DIRECTORY Dessin)
set(CPACK_PACKAGE_EXECUTABLES dessin Dessin)
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
set(CPACK_NSIS_DISPLAY_NAME Dessin)
set(CPACK_NSIS_PACKAGE_NAME Dessin)
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)
# A 64-bit installer for a 64-bit program: it sees the 64-bit Program Files and registry.
set(CPACK_NSIS_DEFINES "Target amd64-unicode\nSetDateSave off")
# Packaging takes what is built; it must not rebuild under the feet of running tests.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
include(CPack)
