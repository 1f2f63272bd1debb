// The display going away under the running game: its X server ends, or its terminal goes (the
// tmux server dies). The game ends at once in every case, and nothing is left running.
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/tmux_session.h"
#include "tests/e2e/x11_session.h"

namespace {

using Clock = std::chrono::steady_clock;

// How soon the game must end once its display is gone.
constexpr std::chrono::milliseconds end_time_limit{1'000};
// ThreadSanitizer sleeps a second before a process that still has several threads ends, to catch
// races at exit, and the game ends from its window thread when the X server goes.
#if defined(__SANITIZE_THREAD__)
constexpr std::chrono::milliseconds sanitizer_exit_delay{1'000};
#else
constexpr std::chrono::milliseconds sanitizer_exit_delay{0};
#endif

// The game in the window: the screen waiting at its prompt, or the board.
enum class Stage { notice, board };

// The prompt "pressez <RETURN> pour continuer" ends at column 31 of the notice's row 22.
bool shows_notice_prompt(const e2e::Picture& picture) {
    for (int column = 32; column <= 80; ++column) {
        if (picture.cell_colour(22, column) != e2e::Rgb{0, 0, 0}) return false;
    }
    return !picture.cell_shows_only(22, 31, {{0, 0, 0}});
}

// The pencil alone on the board, in its cell at row 12, column 40.
bool shows_board(const e2e::Picture& picture) {
    return picture.cell_shows_only(12, 40, {{255, 255, 255}, {85, 85, 85}}) &&
           picture.cell_colour(1, 1) == e2e::Rgb{0, 0, 0} &&
           picture.cell_colour(22, 1) == e2e::Rgb{0, 0, 0};
}

TEST(LostXServer, EndsTheGameAtOnceWithAFailureStatus) {
    struct Case {
        const char* name;
        Stage stage;
        int signal;
    };
    const Case cases[] = {
        {"the server shuts down while the notice waits", Stage::notice, SIGTERM},
        {"the server is killed while the board is drawn", Stage::board, SIGKILL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        e2e::X11Session session;
        session.start_program(DESSIN_BINARY);
        const e2e::WindowId window = session.find_window("dessin");
        ASSERT_NE(window, 0u) << "no window titled \"dessin\" within the time allowed";
        ASSERT_TRUE(session.wait_for_picture(window, shows_notice_prompt, e2e::screen_timeout))
            << "the notice never showed";
        if (c.stage == Stage::board) {
            session.press_key(XK_Return);
            session.press_key(XK_Return);
            ASSERT_TRUE(session.wait_for_picture(window, shows_board, e2e::screen_timeout))
                << "the board never showed";
        }

        session.end_server(c.signal);
        const auto ended_server = Clock::now();
        const auto limit = end_time_limit + sanitizer_exit_delay;
        const std::optional<int> status = session.wait_for_exit(limit);
        ASSERT_TRUE(status.has_value())
            << "the game still ran " << limit.count() << " ms after the server went";
        EXPECT_LE(Clock::now() - ended_server, limit);
        ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
        EXPECT_NE(WEXITSTATUS(*status), 0);
    }
}

// True while the process exists and has not ended (a zombie has ended).
bool process_running(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string fields;
    if (!std::getline(stat, fields)) return false;
    const auto state_at = fields.rfind(") ");
    return state_at != std::string::npos && fields.at(state_at + 2) != 'Z';
}

// The game in a tmux pane, started by the exit recorder, which writes the game's process id to
// RECORD.pid and, when it outlives the game, how the game ended and the terminal's settings
// before and after to RECORD.
class GameInTerminal {
public:
    GameInTerminal()
        : session_(std::make_unique<tmux::Session>(
              80, 25, std::vector<std::string>{EXIT_RECORDER, "ending", DESSIN_BINARY},
              std::vector<std::string>{"COLORTERM=truecolor"})),
          record_(session_->directory() / "ending") {}

    // Presses Enter at each screen's prompt until the pencil shows on the board.
    bool reach_board() {
        const std::string prompt = "pressez <RETURN> pour continuer";
        std::string answered;
        return tmux::wait_until(
            [&] {
                const tmux::PaneCapture pane = session_->capture();
                if (pane.contains(prompt)) {
                    if (pane.text() != answered) {
                        answered = pane.text();
                        session_->send_key("Enter");
                    }
                    return false;
                }
                return pane.at(12, 40).character == "\xe2\x96\x88";
            },
            std::chrono::seconds(30));
    }

    pid_t game_pid() const {
        const auto pid_file = record_.string() + ".pid";
        tmux::wait_until([&] { return std::filesystem::exists(pid_file); },
                         std::chrono::seconds(10));
        return static_cast<pid_t>(std::stol(e2e::read_file(pid_file)));
    }
    // The process the pane runs: the exit recorder.
    pid_t pane_pid() { return static_cast<pid_t>(std::stol(session_->display("#{pane_pid}"))); }
    pid_t server_pid() { return static_cast<pid_t>(std::stol(session_->display("#{pid}"))); }
    tmux::Session& session() { return *session_; }
    std::string record() const { return e2e::read_file(record_); }

private:
    std::unique_ptr<tmux::Session> session_;
    std::filesystem::path record_;
};

TEST(LostTerminal, EndsTheGameAtOnceAndLeavesNothingRunning) {
    struct Case {
        const char* name;
        int signal;  // sent to the tmux server
    };
    const Case cases[] = {
        {"the terminal closes (tmux server told to end)", SIGTERM},
        {"the terminal vanishes (tmux server killed)", SIGKILL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameInTerminal game;
        ASSERT_TRUE(game.reach_board()) << "the board never showed:\n"
                                        << game.session().capture().text();
        const pid_t game_pid = game.game_pid();
        const pid_t recorder_pid = game.pane_pid();
        ASSERT_TRUE(process_running(game_pid));

        ASSERT_EQ(::kill(game.server_pid(), c.signal), 0);
        const auto killed = Clock::now();
        EXPECT_TRUE(tmux::wait_until([&] { return !process_running(game_pid); }, end_time_limit))
            << "the game still runs without its terminal";
        EXPECT_LE(Clock::now() - killed, end_time_limit);
        EXPECT_TRUE(
            tmux::wait_until([&] { return !process_running(recorder_pid); }, end_time_limit))
            << "the process in the pane still runs without its terminal";
    }
}

// SIGHUP, which a terminal that goes away sends, gives the terminal back before the game ends,
// as SIGTERM does: seen here with the terminal still there to look at.
TEST(LostTerminal, HangupGivesTheTerminalBackAndEndsTheGame) {
    GameInTerminal game;
    ASSERT_TRUE(game.reach_board()) << "the board never showed:\n"
                                    << game.session().capture().text();
    ASSERT_EQ(::kill(game.game_pid(), SIGHUP), 0);
    ASSERT_TRUE(tmux::wait_until([&] { return !game.record().empty(); }, end_time_limit))
        << "the game did not end";
    const std::string record = game.record();
    EXPECT_NE(record.find("signal " + std::to_string(SIGHUP)), std::string::npos) << record;
    const auto settings = [&](const std::string& label) {
        const auto at = record.find(label);
        return at == std::string::npos
                   ? ""
                   : record.substr(at + label.size(), record.find('\n', at) - at - label.size());
    };
    EXPECT_NE(settings("before "), "");
    EXPECT_EQ(settings("before "), settings("after ")) << "the terminal's settings differ";
    EXPECT_EQ(game.session().display("#{alternate_on}"), "0");
    EXPECT_EQ(game.session().display("#{cursor_flag}"), "1");
}

}  // namespace
