// How the window tests start the game under test: the program built here, or the Windows build
// under Wine. A test program links one of native_launch.cpp and wine_launch.cpp.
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

// What the game's window needs before it has the keyboard: nothing for the game built here,
// which takes the focus itself; under Wine, which leaves the focus to a window manager and runs
// here without one, the click a window manager would turn into the focus.
void give_focus(X11Session& session, WindowId window);

}  // namespace e2e
