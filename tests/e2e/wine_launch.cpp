// The Windows build of the game, started under Wine in the session's X server.
#include "tests/e2e/game_launch.h"
#include "tests/e2e/wine_session.h"

namespace e2e {

// Launches the Windows build under Wine for the e2e tests: restarts the Wine server, then runs the
// binary with Wine's environment plus the caller's extras. The game never talks X11 itself, so no
// window managing is done, and focus is set straight through the session.
const std::filesystem::path& game_program() {
    static const std::filesystem::path program = DESSIN_WINDOWS_BINARY;
    return program;
}

void start_game(X11Session& session, const std::filesystem::path& program,
                const std::vector<std::string>& extra_environment) {
    restart_wine_server();
    std::vector<std::string> environment = wine_environment();
    environment.insert(environment.end(), extra_environment.begin(), extra_environment.end());
    // The program is resolved against the test process's current directory before Wine sees it.
    session.start_command({wine_program().string(), std::filesystem::absolute(program).string()},
                          environment);
}

bool game_speaks_x11() {
    return false;
}

void manage_windows(X11Session&) {}

void give_focus(X11Session& session, WindowId window) {
    session.focus_window(window);
}

}  // namespace e2e
