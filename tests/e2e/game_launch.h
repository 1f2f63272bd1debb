// How the window tests start the game under test: the program built here, the Windows build
// under Wine, or the arm64 build under qemu. A test program links one of native_launch.cpp,
// wine_launch.cpp and qemu_launch.cpp.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/x11_session.h"

namespace e2e {

// The game's program file.
const std::filesystem::path& game_program();

// Starts the program (the game, or a copy of it) in the session, as a user would, with the extra
// entries ("NAME=value") in its environment.
void start_game(X11Session& session, const std::filesystem::path& program,
                const std::vector<std::string>& extra_environment = {});

// Starts what manages the session's windows on the system the game is built for: a window
// manager for the game built here; nothing under Wine, which manages its windows itself as
// Windows does (beside openbox, about one Alt+Enter in eight left Wine's window at its old size
// in the screen's corner, and a screen narrower than the window shrank it).
void manage_windows(X11Session& session);

// Whether the game under test talks to the X server itself (through SDL), as the builds for Linux
// do; the Windows build under Wine goes through Wine's own connection.
bool game_speaks_x11();

// What the game's window needs before it has the keyboard: nothing for the game built here,
// which takes the focus itself; under Wine, which leaves the focus to a window manager and runs
// here without one, the click a window manager would turn into the focus.
void give_focus(X11Session& session, WindowId window);

}  // namespace e2e
