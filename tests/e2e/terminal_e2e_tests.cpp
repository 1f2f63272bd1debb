// The game in a terminal, driven from outside through tmux: the real program with no display,
// keys sent as a terminal sends them, and the pane's cells read with their colours.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/e2e/game_command.h"
#include "tests/e2e/key_trace_file.h"
#include "tests/e2e/tmux_session.h"

namespace {

using tmux::Milliseconds;

// Generous: the program keeps one of the two cores busy.
constexpr Milliseconds start_timeout{30'000};
constexpr Milliseconds key_effect_timeout{5'000};
constexpr Milliseconds exit_timeout{10'000};
// How soon the game must play in the terminal when no window can be opened: what it takes to
// start, with room for a busy machine, far below what waiting for a display would take.
constexpr Milliseconds at_once{10'000};

const std::string block = "\xe2\x96\x88";  // █
const std::string prompt = "pressez <RETURN> pour continuer";

// How the pane names the palette's colours with 24-bit colour and with the 16 ANSI ones.
struct Colours {
    std::string black, grey, red, blue, white;
};
const Colours true_colours{"0,0,0", "85,85,85", "255,85,85", "85,85,255", "255,255,255"};
const Colours ansi_colours{"ansi 0", "ansi 8", "ansi 9", "ansi 12", "ansi 15"};

bool is_block(const tmux::PaneCell& cell, const std::string& colour) {
    return cell.character == block && cell.foreground == colour && cell.background == colour;
}

bool is_blank(const tmux::PaneCell& cell, const Colours& colours) {
    return cell.character == " " && cell.background == colours.black;
}

// The markers at the edges of a terminal that shows only a part of the picture.
const std::string up_marker = "\xe2\x96\xb2";     // ▲
const std::string down_marker = "\xe2\x96\xbc";   // ▼
const std::string left_marker = "\xe2\x97\x84";   // ◄
const std::string right_marker = "\xe2\x96\xba";  // ►

bool is_marker(const tmux::PaneCell& cell, const std::string& marker, const Colours& colours) {
    return cell.character == marker && cell.foreground == colours.white &&
           cell.background == colours.grey;
}

std::string line_starting(const std::string& text, const std::string& start) {
    const auto at = text.find(start);
    if (at == std::string::npos) return "";
    return text.substr(at + start.size(), text.find('\n', at) - at - start.size());
}

class TerminalGame : public testing::Test {
protected:
    // Starts the game through the exit recorder in a terminal of this size with no display.
    // `changes`, when given, are env(1)'s arguments changing what tmux gives the game, like
    // {"TERM=linux"} or {"-u", "TMUX"}.
    void start(int columns, int rows, const std::vector<std::string>& environment,
               const Colours& colours, const std::vector<std::string>& changes = {}) {
        if (std::system("tmux -V > /dev/null 2>&1") != 0) {
            FAIL() << "tmux is needed for this test and is not installed";
        }
        colours_ = colours;
        std::vector<std::string> command{EXIT_RECORDER, record_name};
        if (!changes.empty()) {
            command.push_back("/usr/bin/env");
            command.insert(command.end(), changes.begin(), changes.end());
        }
        const std::vector<std::string> game = e2e::game_command();
        command.insert(command.end(), game.begin(), game.end());
        session_ = std::make_unique<tmux::Session>(columns, rows, command, environment);
        record_ = session_->directory() / record_name;
    }

    // Presses Return at each information screen's prompt, then waits for the board with the
    // pencil at its start, white; `board_shown` tells it where a terminal shows only a part.
    void reach_board(const std::function<bool(const tmux::PaneCapture&)>& board_shown = {}) {
        std::string answered_screen;
        const bool on_board = tmux::wait_until(
            [&] {
                const tmux::PaneCapture pane = session_->capture();
                if (pane.contains(prompt)) {
                    if (pane.text() != answered_screen) {
                        answered_screen = pane.text();
                        session_->send_key("Enter");
                    }
                    return false;
                }
                return board_shown ? board_shown(pane) : is_block(pane.at(12, 40), colours_.white);
            },
            start_timeout);
        ASSERT_TRUE(on_board) << "the board never showed; the pane:\n"
                              << session_->capture().text();
    }

    // Sends a key and waits until the pane shows what it should do.
    void press(const std::string& key, const std::function<bool(const tmux::PaneCapture&)>& done) {
        session_->send_key(key);
        const bool seen =
            tmux::wait_until([&] { return done(session_->capture()); }, key_effect_timeout);
        ASSERT_TRUE(seen) << "no effect of " << key << "; the pane:\n"
                          << session_->capture().text();
    }

    // How the game ended, from the recorder: "exited N" or "signal N".
    std::string wait_for_ending() {
        if (!tmux::wait_until([&] { return std::filesystem::exists(record_); }, exit_timeout)) {
            return "still running";
        }
        return last_line(e2e::read_file(record_));
    }

    void expect_terminal_given_back() {
        const std::string record = e2e::read_file(record_);
        EXPECT_EQ(line_starting(record, "before "), line_starting(record, "after "))
            << "the terminal's settings differ";
        EXPECT_NE(line_starting(record, "before "), "");
        EXPECT_EQ(session_->display("#{alternate_on}"), "0");
        EXPECT_EQ(session_->display("#{cursor_flag}"), "1");
        // The main screen is back, and what is printed after the game has default colours.
        bool shown = tmux::wait_until(
            [&] { return session_->capture().contains("exit_recorder: " + last_line(record)); },
            key_effect_timeout);
        EXPECT_TRUE(shown) << session_->capture().text();
        const tmux::PaneCapture pane = session_->capture();
        EXPECT_TRUE(pane.contains("exit_recorder: starting")) << pane.text();
        EXPECT_EQ(pane.at(2, 1).character, "e") << pane.text();
        EXPECT_EQ(pane.at(2, 1).foreground, "default");
        EXPECT_EQ(pane.at(2, 1).background, "default");
    }

    pid_t game_pid() {
        tmux::wait_until([&] { return std::filesystem::exists(pid_file()); }, exit_timeout);
        return static_cast<pid_t>(std::stol(e2e::read_file(pid_file())));
    }

    static std::string last_line(std::string text) {
        while (!text.empty() && text.back() == '\n') text.pop_back();
        return text.substr(text.rfind('\n') + 1);
    }

    std::filesystem::path pid_file() const { return record_.string() + ".pid"; }

    static constexpr const char* record_name = "ending";
    Colours colours_;
    std::unique_ptr<tmux::Session> session_;
    std::filesystem::path record_;
};

// Each key the game took, from the bytes read to the end of the pass that wrote what it drew,
// every stage noted once and no earlier than the one before.
TEST_F(TerminalGame, TracesEachKeyThroughEveryStageInOrder) {
    const e2e::WorkDirectory traces("key_trace");
    const auto trace_file = traces.path() / "keys.trace";
    ASSERT_NO_FATAL_FAILURE(start(
        80, 25, {"COLORTERM=truecolor", "DESSIN_KEY_TRACE=" + trace_file.string()}, true_colours));
    ASSERT_NO_FATAL_FAILURE(reach_board());
    ASSERT_NO_FATAL_FAILURE(press("Right", [&](const tmux::PaneCapture& pane) {
        return is_block(pane.at(12, 41), true_colours.white) &&
               is_block(pane.at(12, 40), true_colours.white);
    }));
    session_->send_key("Escape");
    ASSERT_EQ(wait_for_ending(), "exited 0");
    const auto entries = e2e::read_key_trace(trace_file);
    // Return at each information screen, Right, then Escape, which ends the game before any
    // pass shows it.
    ASSERT_EQ(entries.size(), 4u);
    using screen::KeyStage;
    for (std::size_t i = 0; i + 1 < entries.size(); ++i) {
        SCOPED_TRACE("key " + std::to_string(i + 1));
        EXPECT_EQ(
            e2e::key_trace_fault(entries[i], {KeyStage::received, KeyStage::queued, KeyStage::read,
                                              KeyStage::handed_over, KeyStage::drawn,
                                              KeyStage::taken, KeyStage::pass_ended}),
            "");
    }
    EXPECT_EQ(e2e::key_trace_fault(entries.back(),
                                   {KeyStage::received, KeyStage::queued, KeyStage::read}),
              "");
}

TEST_F(TerminalGame, DrawsInExactColoursErasesAndEndsWithEscape) {
    ASSERT_NO_FATAL_FAILURE(start(80, 25, {"COLORTERM=truecolor"}, true_colours));
    ASSERT_NO_FATAL_FAILURE(reach_board());
    const auto white = true_colours.white;
    const auto red = true_colours.red;
    EXPECT_TRUE(is_blank(session_->capture().at(1, 1), true_colours));
    EXPECT_TRUE(tmux::wait_until(
        [&] { return is_block(session_->capture().at(12, 40), true_colours.grey); },
        key_effect_timeout))
        << "the pencil does not flicker";

    ASSERT_NO_FATAL_FAILURE(press("Right", [&](const tmux::PaneCapture& pane) {
        return is_block(pane.at(12, 41), white) && is_block(pane.at(12, 40), white);
    }));
    ASSERT_NO_FATAL_FAILURE(
        press("r", [&](const tmux::PaneCapture& pane) { return is_block(pane.at(12, 41), red); }));
    ASSERT_NO_FATAL_FAILURE(press("Down", [&](const tmux::PaneCapture& pane) {
        return is_block(pane.at(13, 41), red) && is_block(pane.at(12, 41), red);
    }));
    const tmux::PaneCapture drawn = session_->capture();
    EXPECT_TRUE(is_block(drawn.at(12, 40), white));
    EXPECT_TRUE(is_blank(drawn.at(12, 39), true_colours));
    EXPECT_TRUE(is_blank(drawn.at(13, 40), true_colours));

    ASSERT_NO_FATAL_FAILURE(press("DC", [&](const tmux::PaneCapture& pane) {
        return is_blank(pane.at(12, 40), true_colours) && is_blank(pane.at(12, 41), true_colours) &&
               is_block(pane.at(13, 41), red);
    }));

    session_->send_key("Escape");
    EXPECT_EQ(wait_for_ending(), "exited 0");
    expect_terminal_given_back();
}

TEST_F(TerminalGame, ShowsAMarkedPartInASmallerTerminalAndRedrawsWhenItGrows) {
    ASSERT_NO_FATAL_FAILURE(start(80, 25, {}, ansi_colours));
    ASSERT_NO_FATAL_FAILURE(reach_board());
    ASSERT_NO_FATAL_FAILURE(press("b", [&](const tmux::PaneCapture& pane) {
        return is_block(pane.at(12, 40), ansi_colours.blue);
    }));

    // The pencil and the cells around it fit: the view stays at the top left, and the edges
    // with more beyond them are marked.
    session_->resize(45, 13);
    EXPECT_TRUE(tmux::wait_until(
        [&] {
            const tmux::PaneCapture pane = session_->capture();
            return is_block(pane.at(12, 40), ansi_colours.blue) &&
                   is_marker(pane.at(13, 45), down_marker, ansi_colours) &&
                   is_marker(pane.at(13, 44), right_marker, ansi_colours) &&
                   is_blank(pane.at(13, 43), ansi_colours) && is_blank(pane.at(1, 1), ansi_colours);
        },
        key_effect_timeout))
        << session_->capture().text();

    // The terminal forgets what it cut off; only a redraw paints the rows and columns it adds.
    session_->resize(80, 25);
    EXPECT_TRUE(tmux::wait_until(
        [&] {
            const tmux::PaneCapture pane = session_->capture();
            return is_blank(pane.at(25, 80), ansi_colours) &&
                   is_blank(pane.at(20, 10), ansi_colours) &&
                   is_block(pane.at(12, 40), ansi_colours.blue);
        },
        key_effect_timeout))
        << session_->capture().text();

    session_->send_key("Escape");
    EXPECT_EQ(wait_for_ending(), "exited 0");
    expect_terminal_given_back();
}

// Terminals smaller than the picture: the size most terminals open at, and a narrower one.
struct SmallTerminalCase {
    const char* name;
    int columns;
    int rows;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const SmallTerminalCase& c, std::ostream* out) {
    *out << c.name;
}

class SmallTerminal : public TerminalGame, public testing::WithParamInterface<SmallTerminalCase> {
protected:
    static constexpr int pencil_column = 40;  // in sight in both sizes: the view stays at the left

    // The colour of the block in the pencil's column at this row of the pane, "" for no block.
    static std::string block_colour(const tmux::PaneCapture& pane, int row) {
        const tmux::PaneCell& cell = pane.at(row, pencil_column);
        return cell.character == block && cell.foreground == cell.background ? cell.background : "";
    }
    // The rows of the pane, top first, whose block in the pencil's column has one of the colours.
    std::vector<int> rows_in(const tmux::PaneCapture& pane,
                             const std::vector<std::string>& colours) const {
        std::vector<int> rows;
        for (int row = 1; row <= GetParam().rows; ++row) {
            const std::string colour = block_colour(pane, row);
            for (const std::string& wanted : colours) {
                if (colour == wanted) rows.push_back(row);
            }
        }
        return rows;
    }
};

TEST_P(SmallTerminal, ThePencilAndItsTrailStayInSightAndTheWholePictureComesBack) {
    const SmallTerminalCase& c = GetParam();
    const Colours& colours = true_colours;
    ASSERT_NO_FATAL_FAILURE(start(c.columns, c.rows, {"COLORTERM=truecolor"}, colours));

    // The notice's prompt stands on its row 22, below what the terminal shows at first.
    ASSERT_TRUE(
        tmux::wait_until([&] { return session_->capture().contains(prompt); }, start_timeout))
        << session_->capture().text();
    EXPECT_NE(("\n" + session_->capture().text()).find("\n" + prompt), std::string::npos)
        << "the prompt is not in sight from its start:\n"
        << session_->capture().text();

    // On the board the pencil, at the start, is the only block.
    const std::vector<std::string> white_or_grey{colours.white, colours.grey};
    ASSERT_NO_FATAL_FAILURE(reach_board(
        [&](const tmux::PaneCapture& pane) { return rows_in(pane, white_or_grey).size() == 1; }));

    // Down to row 25: the whole trail stays in sight, and the row under the pencil until there
    // is none.
    for (std::size_t down = 1; down <= 13; ++down) {
        ASSERT_NO_FATAL_FAILURE(press("Down", [&](const tmux::PaneCapture& pane) {
            const std::vector<int> trail = rows_in(pane, white_or_grey);
            return trail.size() == down + 1 &&
                   trail.back() - trail.front() == static_cast<int>(down);
        }));
        const std::vector<int> trail = rows_in(session_->capture(), white_or_grey);
        ASSERT_FALSE(trail.empty());
        if (down < 13) {
            EXPECT_LT(trail.back(), c.rows) << "no row in sight under the pencil";
        } else {
            EXPECT_EQ(trail.back(), c.rows) << "row 25 is not at the bottom";
        }
    }
    tmux::PaneCapture pane = session_->capture();
    EXPECT_TRUE(is_marker(pane.at(1, c.columns), up_marker, colours)) << pane.text();
    EXPECT_NE(pane.at(c.rows, c.columns).character, down_marker) << pane.text();

    // Up to row 1, painting each cell red or blue in turn so that every key shows: the pencil is
    // the top of the red and blue run, the row above it stays in sight until row 1 is there.
    const std::vector<std::string> red_or_blue{colours.red, colours.blue};
    for (int up = 1; up <= 24; ++up) {
        const bool red = up % 2 == 1;
        const std::string& colour = red ? colours.red : colours.blue;
        const std::string& other = red ? colours.blue : colours.red;
        ASSERT_NO_FATAL_FAILURE(press(red ? "r" : "b", [&](const tmux::PaneCapture& pane) {
            const std::vector<int> run = rows_in(pane, red_or_blue);
            return !run.empty() && block_colour(pane, run.front()) == colour &&
                   (up == 1 || block_colour(pane, run.front() + 1) == other);
        }));
        ASSERT_NO_FATAL_FAILURE(press("Up", [&](const tmux::PaneCapture& pane) {
            const std::vector<int> run = rows_in(pane, red_or_blue);
            return !run.empty() && run.front() < c.rows &&
                   block_colour(pane, run.front()) == colour &&
                   block_colour(pane, run.front() + 1) == colour;
        }));
        // The pencil's cell may show its grey flicker.
        const std::vector<int> run =
            rows_in(session_->capture(), {colours.red, colours.blue, colours.grey});
        ASSERT_FALSE(run.empty());
        if (up < 24) {
            EXPECT_GT(run.front(), 1) << "no row in sight above the pencil";
        } else {
            EXPECT_EQ(run.front(), 1) << "row 1 is not at the top";
        }
    }
    pane = session_->capture();
    EXPECT_NE(pane.at(1, c.columns).character, up_marker) << pane.text();
    EXPECT_TRUE(is_marker(pane.at(c.rows, c.columns), down_marker, colours)) << pane.text();

    // At 80 x 25 the whole picture shows again, with no marker.
    session_->resize(80, 25);
    EXPECT_TRUE(tmux::wait_until(
        [&] {
            const tmux::PaneCapture whole = session_->capture();
            for (int row = 1; row <= 25; ++row) {
                const std::string colour = block_colour(whole, row);
                if (colour != colours.red && colour != colours.blue && colour != colours.grey) {
                    return false;
                }
            }
            return is_blank(whole.at(1, 80), colours) && is_blank(whole.at(25, 80), colours) &&
                   is_blank(whole.at(25, 1), colours);
        },
        key_effect_timeout))
        << session_->capture().text();

    session_->send_key("Escape");
    EXPECT_EQ(wait_for_ending(), "exited 0");
    expect_terminal_given_back();
}

INSTANTIATE_TEST_SUITE_P(Sizes, SmallTerminal,
                         testing::Values(SmallTerminalCase{"Terminal80x24", 80, 24},
                                         SmallTerminalCase{"Terminal60x20", 60, 20}),
                         [](const testing::TestParamInfo<SmallTerminalCase>& info) {
                             return info.param.name;
                         });

// Delete with nothing typed at an information screen's prompt beeps.
TEST_F(TerminalGame, TheBeepRingsTheTerminalsBell) {
    ASSERT_NO_FATAL_FAILURE(start(80, 25, {"COLORTERM=truecolor"}, true_colours));
    ASSERT_TRUE(
        tmux::wait_until([&] { return session_->capture().contains(prompt); }, start_timeout));
    EXPECT_EQ(session_->display("#{window_bell_flag}"), "0");
    session_->send_key("DC");
    EXPECT_TRUE(tmux::wait_until([&] { return session_->display("#{window_bell_flag}") == "1"; },
                                 key_effect_timeout));

    ASSERT_NO_FATAL_FAILURE(reach_board());
    session_->send_key("Escape");
    EXPECT_EQ(wait_for_ending(), "exited 0");
}

TEST_F(TerminalGame, SigtermGivesTheTerminalBackAndStillEndsTheProcess) {
    ASSERT_NO_FATAL_FAILURE(start(80, 25, {"COLORTERM=truecolor"}, true_colours));
    ASSERT_NO_FATAL_FAILURE(reach_board());
    ASSERT_EQ(::kill(game_pid(), SIGTERM), 0);
    EXPECT_EQ(wait_for_ending(), "signal " + std::to_string(SIGTERM));
    expect_terminal_given_back();
}

TEST_F(TerminalGame, CtrlCGivesTheTerminalBackAndStillEndsTheProcess) {
    ASSERT_NO_FATAL_FAILURE(start(80, 25, {"COLORTERM=truecolor"}, true_colours));
    ASSERT_NO_FATAL_FAILURE(reach_board());
    session_->send_key("C-c");
    EXPECT_EQ(wait_for_ending(), "signal " + std::to_string(SIGINT));
    expect_terminal_given_back();
}

// What the terminal says of itself through TERM and its terminfo entry decides the colours when
// COLORTERM does not, and the Linux console has 16 whatever COLORTERM says.
struct ColourDepthCase {
    const char* name;
    std::vector<std::string> changes;  // to what tmux gives the game
    const Colours* colours;
};

class TerminalColourDepth : public TerminalGame,
                            public testing::WithParamInterface<ColourDepthCase> {};

TEST_P(TerminalColourDepth, PaintsInTheColoursTheTerminalHas) {
    const ColourDepthCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(start(80, 25, {}, *c.colours, c.changes));
    ASSERT_NO_FATAL_FAILURE(reach_board());
    ASSERT_NO_FATAL_FAILURE(press("r", [&](const tmux::PaneCapture& pane) {
        return is_block(pane.at(12, 40), c.colours->red);
    }));
    EXPECT_TRUE(is_blank(session_->capture().at(1, 1), *c.colours));
    session_->send_key("Escape");
    EXPECT_EQ(wait_for_ending(), "exited 0");
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, TerminalColourDepth,
    testing::Values(
        ColourDepthCase{"DirectColourEntry", {"TERM=xterm-direct"}, &true_colours},
        ColourDepthCase{"LinuxConsole", {"TERM=linux", "COLORTERM=truecolor"}, &ansi_colours},
        ColourDepthCase{"GnuScreen",
                        {"-u", "TMUX", "TERM=screen-256color", "COLORTERM=truecolor"},
                        &ansi_colours},
        ColourDepthCase{"GnuScreenInTmux",
                        {"STY=4242.pts-0.host", "TERM=screen-256color", "COLORTERM=truecolor"},
                        &ansi_colours},
        ColourDepthCase{"Tmux", {"TERM=tmux-256color", "COLORTERM=truecolor"}, &true_colours}),
    [](const testing::TestParamInfo<ColourDepthCase>& info) { return info.param.name; });

// The environment of a session where only a Wayland display is named, and that display is
// unusable; `directory` is a fresh directory that may hold a runtime directory's files.
struct UnusableWaylandCase {
    const char* name;
    std::vector<std::string> (*environment)(const std::filesystem::path& directory);
};

// A socket file that nobody listens on, as a compositor that died leaves it.
std::filesystem::path stale_socket(const std::filesystem::path& directory) {
    const auto path = directory / "wayland-7";
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        throw std::runtime_error("cannot make a socket file at " + path.string());
    }
    ::close(fd);
    return path;
}

const UnusableWaylandCase unusable_wayland_cases[] = {
    {"MissingSocket",
     [](const std::filesystem::path& directory) {
         return std::vector<std::string>{"XDG_RUNTIME_DIR=" + directory.string(),
                                         "WAYLAND_DISPLAY=wayland-7"};
     }},
    {"StaleSocket",
     [](const std::filesystem::path& directory) {
         stale_socket(directory);
         return std::vector<std::string>{"XDG_RUNTIME_DIR=" + directory.string(),
                                         "WAYLAND_DISPLAY=wayland-7"};
     }},
    {"StaleSocketByItsPath",
     [](const std::filesystem::path& directory) {
         return std::vector<std::string>{"WAYLAND_DISPLAY=" + stale_socket(directory).string()};
     }},
    {"NoRuntimeDirectory",
     [](const std::filesystem::path&) {
         return std::vector<std::string>{"WAYLAND_DISPLAY=wayland-0"};
     }},
};

class UnusableWaylandDisplay : public TerminalGame,
                               public testing::WithParamInterface<UnusableWaylandCase> {
protected:
    void SetUp() override {
        std::string pattern = std::filesystem::temp_directory_path() / "runtime.XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        runtime_ = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(runtime_, ignored);
    }
    std::filesystem::path runtime_;
};

// The game plays in the terminal at once, and the terminal's main screen holds only what the
// recorder printed: nothing was printed on the way.
TEST_P(UnusableWaylandDisplay, PlaysInTheTerminalAtOnceWithNothingPrinted) {
    std::vector<std::string> environment = GetParam().environment(runtime_);
    environment.push_back("COLORTERM=truecolor");
    const auto started = std::chrono::steady_clock::now();
    ASSERT_NO_FATAL_FAILURE(start(80, 25, environment, true_colours));
    ASSERT_TRUE(
        tmux::wait_until([&] { return session_->capture().contains(prompt); }, start_timeout))
        << session_->capture().text();
    EXPECT_LT(std::chrono::steady_clock::now() - started, at_once)
        << "the notice was slow to come: the game waited for the display";
    ASSERT_NO_FATAL_FAILURE(reach_board());
    ASSERT_NO_FATAL_FAILURE(press("Right", [&](const tmux::PaneCapture& pane) {
        return is_block(pane.at(12, 40), true_colours.white);
    }));
    session_->send_key("Escape");
    EXPECT_EQ(wait_for_ending(), "exited 0");
    ASSERT_TRUE(tmux::wait_until(
        [&] { return session_->capture().contains("exit_recorder: exited 0"); }, exit_timeout));
    std::string main_screen;
    std::istringstream lines(session_->capture().text());
    for (std::string line; std::getline(lines, line);) {
        line.erase(line.find_last_not_of(' ') + 1);
        if (!line.empty()) main_screen += line + "\n";
    }
    EXPECT_EQ(main_screen, "exit_recorder: starting\nexit_recorder: exited 0\n");
}

INSTANTIATE_TEST_SUITE_P(Displays, UnusableWaylandDisplay,
                         testing::ValuesIn(unusable_wayland_cases),
                         [](const testing::TestParamInfo<UnusableWaylandCase>& info) {
                             return info.param.name;
                         });

}  // namespace
