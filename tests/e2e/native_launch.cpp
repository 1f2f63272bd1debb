// The game built here, started directly.
#include "tests/e2e/game_launch.h"

namespace e2e {

const std::filesystem::path& game_program() {
    static const std::filesystem::path program = DESSIN_BINARY;
    return program;
}

void start_game(X11Session& session, const std::filesystem::path& program,
                const std::vector<std::string>& extra_environment) {
    session.start_program(program, extra_environment);
}

bool game_speaks_x11() {
    return true;
}

void manage_windows(X11Session& session) {
    session.start_window_manager();
}

void give_focus(X11Session&, WindowId) {}

}  // namespace e2e
