# The Windows backends: a Win32 window drawn with GDI, and the console. Everything is linked
# statically, so that dessin.exe runs alone, with no DLL beside it.
target_sources(dessin_screen_model PRIVATE screen/win32/address_wait.cpp)
target_link_libraries(dessin_screen_model PUBLIC synchronization)
target_sources(dessin_screen PRIVATE
    screen/win32/win32_window.cpp
    screen/win32/win32_keys.cpp
    screen/win32/beeper.cpp
    screen/console/console_screen.cpp
    screen/console/console_cells.cpp)
target_compile_definitions(dessin_screen_model PUBLIC
    UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00)
target_link_libraries(dessin_screen PRIVATE user32 gdi32 winmm)
add_link_options(-static)

# Test programs run through Wine, in a prefix of the build's own.
find_program(DESSIN_WINE wine64 PATHS /usr/lib/wine REQUIRED)
set(DESSIN_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine)
set(CMAKE_CROSSCOMPILING_EMULATOR env WINEPREFIX=${DESSIN_WINE_PREFIX} WINEDEBUG=-all
    ${DESSIN_WINE})
