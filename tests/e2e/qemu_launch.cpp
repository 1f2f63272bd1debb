// The arm64 build of the game, started under qemu-user in the session's X server: the same
// program a 64-bit ARM machine runs, on this one.
#include "tests/e2e/game_launch.h"

namespace e2e {

const std::filesystem::path& game_program() {
    static const std::filesystem::path program = DESSIN_ARM64_BINARY;
    return program;
}

void start_game(X11Session& session, const std::filesystem::path& program,
                const std::vector<std::string>& extra_environment) {
    session.start_command({DESSIN_QEMU, std::filesystem::absolute(program).string()},
                          extra_environment);
}

bool game_speaks_x11() {
    return true;
}

void manage_windows(X11Session& session) {
    session.start_window_manager();
}

void give_focus(X11Session&, WindowId) {}

}  // namespace e2e
