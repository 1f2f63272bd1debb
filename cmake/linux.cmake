# The Linux backends: the SDL2 window (X11 and Wayland) and the terminal.
find_package(SDL2 REQUIRED CONFIG)
find_package(X11 REQUIRED)
# terminfo, for what a terminal says of its colours.
find_path(DESSIN_TERMINFO_INCLUDE_DIR term.h REQUIRED)
find_library(DESSIN_TINFO_LIBRARY tinfo REQUIRED)

target_sources(dessin_screen PRIVATE
    screen/sdl/sdl_window.cpp
    screen/sdl/quiet_output.cpp
    screen/sdl/sdl_keys.cpp
    screen/sdl/xft_dpi.cpp
    screen/terminal/terminal_screen.cpp
    screen/terminal/terminal_colours.cpp)
target_include_directories(dessin_screen PRIVATE ${DESSIN_TERMINFO_INCLUDE_DIR})
target_link_libraries(dessin_screen PRIVATE SDL2::SDL2 X11::X11 ${DESSIN_TINFO_LIBRARY})
