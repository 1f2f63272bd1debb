// Plays the built game in a private X server as a user would: its window, the picture it shows,
// and what the keys, the close box and Escape do to it.

#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/game_colours.h"
#include "tests/e2e/game_launch.h"
#include "tests/e2e/key_trace_file.h"
#include "tests/e2e/x11_session.h"

namespace {

using e2e::KeySymbol;
using e2e::Picture;
using e2e::Rgb;

using e2e::black;
using e2e::dark_grey;
using e2e::light_blue;
using e2e::light_cyan;
using e2e::light_green;
using e2e::light_magenta;
using e2e::light_red;
using e2e::white;
using e2e::yellow;

constexpr int board_rows = 25;
constexpr int board_columns = 80;
constexpr int client_width_px = 640;
constexpr int client_height_px = 350;
constexpr int start_row = 12;
constexpr int start_column = 40;

// How long a key that must change nothing gets to show that it did not, and how many pictures,
// how far apart, must then agree.
constexpr e2e::Milliseconds settle_time{500};
constexpr int shot_count = 8;
constexpr e2e::Milliseconds shot_interval{25};

struct Cell {
    int row, column;
    friend bool operator==(const Cell&, const Cell&) = default;
};

// The pencil's cell flickers, so each of its pixels may be dark grey or the pencil's colour.
bool shows_pencil(const Picture& picture, Cell cell, Rgb colour) {
    return picture.cell_shows_only(cell.row, cell.column, {dark_grey, colour});
}

bool solid(const Picture& picture, Cell cell, Rgb colour) {
    return picture.cell_colour(cell.row, cell.column) == colour;
}

// True when every cell but the given ones is solid black.
bool black_except(const Picture& picture, const std::vector<Cell>& cells) {
    for (int row = 1; row <= board_rows; ++row) {
        for (int column = 1; column <= board_columns; ++column) {
            const Cell cell{row, column};
            if (std::ranges::find(cells, cell) == cells.end() && !solid(picture, cell, black)) {
                return false;
            }
        }
    }
    return true;
}

// The last column of the row that holds anything but black, 0 for an empty row.
int text_end_column(const Picture& picture, int row) {
    for (int column = board_columns; column >= 1; --column) {
        if (!solid(picture, {row, column}, black)) return column;
    }
    return 0;
}

// A screen shown before the board, told apart by where its first row ends and by its closing
// prompt, "pressez <RETURN> pour continuer", alone on its row.
struct InformationScreen {
    const char* name;
    int title_end_column;
    int prompt_row;
};
constexpr int prompt_end_column = 31;
constexpr InformationScreen information_screens[] = {
    {"the notice", 59, 22},
    {"the instructions", 13, 20},
};

bool shows_screen(const Picture& picture, const InformationScreen& screen) {
    return text_end_column(picture, 1) == screen.title_end_column &&
           text_end_column(picture, screen.prompt_row) == prompt_end_column;
}

std::string describe(const std::optional<Picture>& picture, std::initializer_list<Cell> cells) {
    if (!picture) return "the window could not be read";
    std::ostringstream text;
    for (const Cell cell : cells) {
        text << "cell (" << cell.row << ", " << cell.column << ") ";
        if (const auto colour = picture->cell_colour(cell.row, cell.column)) {
            text << "is " << *colour << "; ";
        } else {
            text << "is not one colour; ";
        }
    }
    return text.str();
}

// The game in its own X server, its window found and focused, past the notice and the
// instructions to the board.
class GameWindow : public ::testing::Test {
protected:
    // What the game gets in its environment beside what every test gives it.
    virtual std::vector<std::string> environment() const { return {}; }

    void SetUp() override {
        e2e::start_game(session_, e2e::game_program(), environment());
        window_ = session_.find_window("dessin");
        ASSERT_NE(window_, 0u) << "no window titled \"dessin\" within the time allowed";
        e2e::give_focus(session_, window_);
        ASSERT_TRUE(e2e::wait_until([this] { return session_.focused_window() == window_; },
                                    e2e::screen_timeout))
            << "the window never got the keyboard focus";
        for (const InformationScreen& screen : information_screens) {
            ASSERT_TRUE(
                wait_for([&](const Picture& picture) { return shows_screen(picture, screen); },
                         e2e::screen_timeout))
                << screen.name << " never showed its prompt";
            session_.press_key(XK_Return);
        }
        const Cell pencil{start_row, start_column};
        ASSERT_TRUE(wait_for(
            [&](const Picture& picture) {
                return solid(picture, pencil, white) && black_except(picture, {pencil});
            },
            e2e::screen_timeout))
            << "the board never showed with the pencil alone on it: "
            << describe(session_.grab(window_), {{1, 1}, pencil});
    }

    bool wait_for(const std::function<bool(const Picture&)>& shows,
                  e2e::Milliseconds timeout = e2e::key_effect_timeout) {
        return session_.wait_for_picture(window_, shows, timeout);
    }

    // Several pictures taken a little apart; a failed grab fails the test.
    std::vector<Picture> shots() {
        std::vector<Picture> pictures;
        for (int i = 0; i < shot_count; ++i) {
            if (i > 0) std::this_thread::sleep_for(shot_interval);
            auto picture = session_.grab(window_);
            if (picture) {
                pictures.push_back(std::move(*picture));
            } else {
                ADD_FAILURE() << "the window could not be read";
            }
        }
        return pictures;
    }

    // Presses a key that moves the pencil (down, in the colour) from one cell to the next and
    // waits until the cell left behind is painted and the pencil shows on the new one. A black
    // trail looks like the empty board, so there only the pencil's grey shows that it moved.
    void move_painting(KeySymbol key, Cell from, Cell to, Rgb colour) {
        session_.press_key(key);
        EXPECT_TRUE(wait_for([&](const Picture& picture) {
            const bool grey = solid(picture, to, dark_grey);
            return solid(picture, from, colour) && shows_pencil(picture, to, colour) &&
                   (colour == black ? grey : !grey);
        })) << "after the move: "
            << describe(session_.grab(window_), {from, to});
    }

    // Checks, a moment after a key or request that must do nothing, that the program and its
    // window are still there and the picture is as it was: the trail painted in the colour, the
    // pencil on its cell, everything else black.
    void expect_unchanged(const std::vector<Cell>& trail, Cell pencil, Rgb colour) {
        std::this_thread::sleep_for(settle_time);
        EXPECT_TRUE(session_.program_running()) << "the program ended";
        EXPECT_TRUE(session_.window_viewable(window_)) << "the window is no longer shown";
        std::vector<Cell> drawn = trail;
        drawn.push_back(pencil);
        for (const Picture& picture : shots()) {
            for (const Cell cell : trail) {
                EXPECT_TRUE(solid(picture, cell, colour)) << describe(picture, {cell});
            }
            EXPECT_TRUE(shows_pencil(picture, pencil, colour)) << describe(picture, {pencil});
            EXPECT_TRUE(black_except(picture, drawn));
        }
    }

    e2e::X11Session session_;
    e2e::WindowId window_ = 0;
};

TEST(GameWindowTitle, IsTheProgramFileNameWithoutDirectoryAndExtension) {
    struct Case {
        std::string copied_as;  // empty: the built program where it is
        std::string title;
    };
    const Case cases[] = {{"", "dessin"}, {"croquis.exe", "croquis"}, {"croquis.v2", "croquis"}};
    for (const Case& c : cases) {
        SCOPED_TRACE("program file " +
                     (c.copied_as.empty() ? e2e::game_program().string() : c.copied_as));
        e2e::X11Session session;
        std::filesystem::path program = e2e::game_program();
        if (!c.copied_as.empty()) {
            program = session.work_directory() / c.copied_as;
            std::filesystem::copy_file(e2e::game_program(), program);
        }
        e2e::start_game(session, program);
        std::vector<e2e::WindowId> windows;
        ASSERT_TRUE(e2e::wait_until([&] { return !(windows = session.titled_windows()).empty(); },
                                    e2e::window_timeout))
            << "no titled window appeared";
        ASSERT_EQ(windows.size(), 1u);
        EXPECT_EQ(session.window_title(windows[0]), c.title);
    }
}

TEST_F(GameWindow, ClientAreaIs640By350CentredOnTheScreen) {
    const e2e::Geometry screen = session_.screen_geometry();
    const e2e::Geometry expected{(screen.width - client_width_px) / 2,
                                 (screen.height - client_height_px) / 2, client_width_px,
                                 client_height_px};
    EXPECT_EQ(session_.client_geometry(window_), expected);
}

TEST_F(GameWindow, StartsWithABlackBoardAndTheWhitePencilInTheMiddle) {
    const Cell pencil{start_row, start_column};
    for (const Picture& picture : shots()) {
        EXPECT_TRUE(shows_pencil(picture, pencil, white)) << describe(picture, {pencil});
        EXPECT_TRUE(black_except(picture, {pencil}));
    }
    // The flicker may be caught in grey by every one of a few shots, most of all in a slowed
    // build, so the white comes back within a wait rather than among the shots.
    EXPECT_TRUE(wait_for([&](const Picture& picture) { return solid(picture, pencil, white); }))
        << "the pencil's cell never showed white again";
}

TEST_F(GameWindow, PencilCellFlickersToDarkGrey) {
    EXPECT_TRUE(wait_for([](const Picture& picture) {
        return solid(picture, {start_row, start_column}, dark_grey);
    })) << "the pencil's cell never showed dark grey";
}

TEST_F(GameWindow, MovingRightLeavesATrail) {
    const Cell start{start_row, start_column};
    const Cell next{start_row, start_column + 1};
    move_painting(XK_Right, start, next, white);
    for (const Picture& picture : shots()) {
        EXPECT_TRUE(solid(picture, start, white)) << describe(picture, {start});
        EXPECT_TRUE(shows_pencil(picture, next, white)) << describe(picture, {next});
        EXPECT_TRUE(black_except(picture, {start, next}));
    }
}

TEST_F(GameWindow, ColourKeysPaintInTheirColour) {
    struct Case {
        std::string name;
        KeySymbol key;
        bool with_shift;
        Rgb colour;
    };
    // Every colour key, black among them.
    const Case cases[] = {
        {"r", XK_r, false, light_red},  {"shift+J", XK_j, true, yellow},
        {"b", XK_b, false, light_blue}, {"v", XK_v, false, light_green},
        {"c", XK_c, false, light_cyan}, {"m", XK_m, false, light_magenta},
        {"n", XK_n, false, black},      {"w", XK_w, false, white},
    };
    Cell pencil{start_row, start_column};
    for (const Case& c : cases) {
        SCOPED_TRACE("colour key " + c.name);
        if (c.with_shift) {
            session_.press_key(c.key, {XK_Shift_L});
        } else {
            session_.press_key(c.key);
        }
        // The pencil is down, so its own cell takes the new colour at once.
        ASSERT_TRUE(wait_for([&](const Picture& picture) {
            return solid(picture, pencil, c.colour);
        })) << describe(session_.grab(window_), {pencil});
        const Cell next{pencil.row, pencil.column + 1};
        move_painting(XK_Right, pencil, next, c.colour);
        pencil = next;
    }
    // The trail holds every colour, one cell each, in the order of the keys.
    const std::optional<Picture> picture = session_.grab(window_);
    ASSERT_TRUE(picture) << "the window could not be read";
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
        const Cell cell{start_row, start_column + i};
        EXPECT_TRUE(solid(*picture, cell, cases[i].colour))
            << cases[i].name << ": " << describe(picture, {cell});
    }
}

TEST_F(GameWindow, SpaceRaisesThePencilSoMovesPaintNothing) {
    const Cell start{start_row, start_column};
    const Cell next{start_row, start_column + 1};
    session_.press_key(XK_space);
    expect_unchanged({}, start, white);
    session_.press_key(XK_Right);
    ASSERT_TRUE(wait_for([&](const Picture& picture) {
        return solid(picture, next, dark_grey) && solid(picture, start, white);
    })) << "the pencil did not move: "
        << describe(session_.grab(window_), {start, next});
    for (const Picture& picture : shots()) {
        EXPECT_TRUE(shows_pencil(picture, next, black)) << describe(picture, {next});
        EXPECT_TRUE(solid(picture, start, white)) << describe(picture, {start});
    }
}

TEST_F(GameWindow, DeleteErasesTheBoardButKeepsThePencil) {
    const Cell start{start_row, start_column};
    const Cell next{start_row, start_column + 1};
    move_painting(XK_Right, start, next, white);
    session_.press_key(XK_Delete);
    EXPECT_TRUE(wait_for([&](const Picture& picture) {
        return shows_pencil(picture, next, white) && black_except(picture, {next});
    })) << describe(session_.grab(window_), {start, next});
}

// Keys the board has no use for: Ctrl and Alt with the arrows and Delete, which have codes of
// their own, keys with other codes, and characters that are no colour.
TEST_F(GameWindow, OtherKeysChangeNothing) {
    struct Case {
        const char* name;
        KeySymbol key;
        std::initializer_list<KeySymbol> held;
    };
    const Case cases[] = {
        {"Ctrl+Right", XK_Right, {XK_Control_L}},
        {"Alt+Right", XK_Right, {XK_Alt_L}},
        {"Ctrl+Up", XK_Up, {XK_Control_L}},
        {"Alt+Down", XK_Down, {XK_Alt_L}},
        {"Ctrl+Delete", XK_Delete, {XK_Control_L}},
        {"Alt+Delete", XK_Delete, {XK_Alt_L}},
        {"Home", XK_Home, {}},
        {"End", XK_End, {}},
        {"Page Down", XK_Next, {}},
        {"Insert", XK_Insert, {}},
        {"F1", XK_F1, {}},
        {"F10", XK_F10, {}},
        {"F12", XK_F12, {}},
        {"Enter", XK_Return, {}},
        {"Tab", XK_Tab, {}},
        {"Backspace", XK_BackSpace, {}},
        {"x", XK_x, {}},
        {"5", XK_5, {}},
        {"Ctrl+R", XK_r, {XK_Control_L}},
        {"Alt+R", XK_r, {XK_Alt_L}},
    };
    const Cell start{start_row, start_column};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        session_.press_key(c.key, c.held);
        expect_unchanged({}, start, white);
    }
    // The program still listens, and F10 or Alt left no menu waiting for the next key.
    move_painting(XK_Right, start, {start_row, start_column + 1}, white);
}

TEST_F(GameWindow, CloseRequestsLeaveTheWindowOpenAndWorking) {
    struct Case {
        std::string name;
        std::function<void(e2e::X11Session&, e2e::WindowId)> request;
    };
    const Case cases[] = {
        {"close box (WM_DELETE_WINDOW)",
         [](e2e::X11Session& session, e2e::WindowId window) {
             session.send_close_request(window);
         }},
        {"Alt+F4",
         [](e2e::X11Session& session, e2e::WindowId) { session.press_key(XK_F4, {XK_Alt_L}); }},
    };
    Cell pencil{start_row, start_column};
    std::vector<Cell> trail;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.request(session_, window_);
        expect_unchanged(trail, pencil, white);
        // A key after the request still acts.
        const Cell next{pencil.row, pencil.column + 1};
        move_painting(XK_Right, pencil, next, white);
        trail.push_back(pencil);
        pencil = next;
    }
}

TEST_F(GameWindow, EscapeEndsTheProgramWithStatusZeroAndClosesTheWindow) {
    session_.press_key(XK_Escape);
    const std::optional<int> status = session_.wait_for_exit(e2e::screen_timeout);
    ASSERT_TRUE(status.has_value()) << "the program was still running";
    ASSERT_TRUE(WIFEXITED(*status))
        << "ended by signal " << WTERMSIG(*status) << "; stderr: " << session_.captured_stderr();
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    EXPECT_TRUE(
        e2e::wait_until([this] { return !session_.window_viewable(window_); }, e2e::screen_timeout))
        << "the window stayed open";
}

TEST_F(GameWindow, PrintsNothingOnStdoutOrStderr) {
    move_painting(XK_Right, {start_row, start_column}, {start_row, start_column + 1}, white);
    session_.send_close_request(window_);
    session_.press_key(XK_F4, {XK_Alt_L});
    std::this_thread::sleep_for(settle_time);
    session_.press_key(XK_Escape);
    ASSERT_TRUE(session_.wait_for_exit(e2e::screen_timeout).has_value());
    EXPECT_EQ(session_.captured_stdout(), "");
    EXPECT_EQ(session_.captured_stderr(), "");
}

// The game asked to trace its keys into a file it writes when it ends.
class TracedGameWindow : public GameWindow {
protected:
    std::vector<std::string> environment() const override {
        return {"DESSIN_KEY_TRACE=" + trace_file().string()};
    }
    std::filesystem::path trace_file() const { return session_.work_directory() / "keys.trace"; }
};

// Each key the game took, from the event to the end of the pass that showed what it drew, every
// stage noted once and no earlier than the one before; the X11 build also notes the event's own
// time and the server's acknowledgement of the show.
TEST_F(TracedGameWindow, TracesEachKeyThroughEveryStageInOrder) {
    move_painting(XK_Right, {start_row, start_column}, {start_row, start_column + 1}, white);
    session_.press_key(XK_Escape);
    ASSERT_TRUE(session_.wait_for_exit(e2e::screen_timeout).has_value());
    const auto entries = e2e::read_key_trace(trace_file());
    // Return at each information screen, Right, then Escape, which ends the game before any
    // pass shows it.
    ASSERT_EQ(entries.size(), std::size(information_screens) + 2) << e2e::read_file(trace_file());
    using screen::KeyStage;
    for (std::size_t i = 0; i + 1 < entries.size(); ++i) {
        SCOPED_TRACE("key " + std::to_string(i + 1));
        if (e2e::game_speaks_x11()) {
            EXPECT_EQ(
                e2e::key_trace_fault(
                    entries[i], {KeyStage::system_event, KeyStage::received, KeyStage::queued,
                                 KeyStage::read, KeyStage::handed_over, KeyStage::drawn,
                                 KeyStage::taken, KeyStage::acknowledged, KeyStage::pass_ended}),
                "");
        } else {
            EXPECT_EQ(e2e::key_trace_fault(
                          entries[i], {KeyStage::system_event, KeyStage::received, KeyStage::queued,
                                       KeyStage::read, KeyStage::handed_over, KeyStage::drawn,
                                       KeyStage::taken, KeyStage::pass_ended}),
                      "");
        }
    }
    EXPECT_EQ(e2e::key_trace_fault(entries.back(),
                                   {KeyStage::received, KeyStage::queued, KeyStage::read}),
              "");
}

}  // namespace
