// The game in real terminal emulators, each in its default configuration in a private X server:
// keys pressed on the terminal's window through XTEST, as a user presses them, and the result
// read from the terminal's pixels. The game runs in the terminal with no display named, so it
// cannot open a window of its own.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/e2e/x11_session.h"

namespace {

using e2e::KeySymbol;
using e2e::Picture;
using e2e::Rgb;

constexpr int text_rows = 25;
constexpr int text_columns = 80;
constexpr int notice_prompt_row = 22;
constexpr int instructions_prompt_row = 20;

// How long a key that must change nothing gets to show that it did not, and how many pictures,
// how far apart, must then agree.
constexpr e2e::Milliseconds settle_time{500};
constexpr int shot_count = 5;
constexpr e2e::Milliseconds shot_interval{50};
// A terminal, unlike the game's window, may need a few seconds to start (kitty and alacritty
// set up OpenGL in software).
constexpr e2e::Milliseconds exit_timeout{10'000};
// How long a terminal's window may show nothing new before it is exposed again.
constexpr e2e::Milliseconds expose_after{2'000};

// How a terminal shows the game's colours: the palette's exact values where it has 24-bit
// colour, else its own values for the nearest of the 16 ANSI colours.
struct Shades {
    Rgb black, grey, red, white;
};
constexpr Shades true_colour{{0, 0, 0}, {85, 85, 85}, {255, 85, 85}, {255, 255, 255}};

struct Terminal {
    const char* name;
    // The command that opens an 80 x 25 terminal titled "dessin-terminal" running what follows.
    std::vector<std::string> command;
    Shades shades;
};

const Terminal terminals[] = {
    {"xterm",
     {"xterm", "-T", "dessin-terminal", "-geometry", "80x25", "-e"},
     {{0, 0, 0}, {127, 127, 127}, {255, 0, 0}, {255, 255, 255}}},
    {"urxvt",
     {"urxvt", "-title", "dessin-terminal", "-geometry", "80x25", "+sb", "-e"},
     {{0, 0, 0}, {77, 77, 77}, {255, 0, 0}, {255, 255, 255}}},
    {"st",
     {"st", "-t", "dessin-terminal", "-g", "80x25", "-e"},
     {{0, 0, 0}, {127, 127, 127}, {255, 0, 0}, {255, 255, 255}}},
    {"kitty",
     {"kitty", "--config", "NONE", "--title", "dessin-terminal", "-o", "remember_window_size=no",
      "-o", "initial_window_width=80c", "-o", "initial_window_height=25c"},
     true_colour},
    {"alacritty",
     {"alacritty", "--title", "dessin-terminal", "-o", "window.dimensions.columns=80", "-o",
      "window.dimensions.lines=25", "-e"},
     true_colour},
};

void PrintTo(const Terminal& terminal, std::ostream* out) {
    *out << terminal.name;
}

std::string line_starting(const std::string& text, const std::string& start) {
    const auto at = text.find(start);
    if (at == std::string::npos) return "";
    return text.substr(at + start.size(), text.find('\n', at) - at - start.size());
}

struct Cell {
    int row, column;
    friend bool operator==(const Cell&, const Cell&) = default;
};

// The terminal's 80 x 25 cells on its window: their size follows from the window's, which the
// terminal makes the cells' plus an equal margin on each side (no wider than a cell).
class CellGrid {
public:
    explicit CellGrid(const Picture& picture)
        : picture_(picture),
          cell_width_(picture.width() / text_columns),
          cell_height_(picture.height() / text_rows),
          left_((picture.width() - cell_width_ * text_columns) / 2),
          top_((picture.height() - cell_height_ * text_rows) / 2) {}

    // True when every pixel of the cell has one of the colours.
    bool shows_only(Cell cell, std::initializer_list<Rgb> colours) const {
        bool only = true;
        for_each_pixel(cell, [&](Rgb pixel) {
            only = only && std::find(colours.begin(), colours.end(), pixel) != colours.end();
        });
        return only;
    }
    bool solid(Cell cell, Rgb colour) const { return shows_only(cell, {colour}); }
    // True when some pixel of the row differs from the colour: something is written there.
    bool row_has_other_than(int row, Rgb colour) const {
        for (int column = 1; column <= text_columns; ++column) {
            if (!solid({row, column}, colour)) return true;
        }
        return false;
    }
    // Every cell solid in the colour but the given ones.
    bool all_but(const std::vector<Cell>& cells, Rgb colour) const {
        for (int row = 1; row <= text_rows; ++row) {
            for (int column = 1; column <= text_columns; ++column) {
                const Cell cell{row, column};
                if (std::find(cells.begin(), cells.end(), cell) == cells.end() &&
                    !solid(cell, colour)) {
                    return false;
                }
            }
        }
        return true;
    }
    // The pixels of the row's cells, left to right, top to bottom.
    std::vector<Rgb> row_pixels(int row) const {
        std::vector<Rgb> pixels;
        for (int y = top_ + (row - 1) * cell_height_; y < top_ + row * cell_height_; ++y) {
            for (int x = left_; x < left_ + text_columns * cell_width_; ++x) {
                pixels.push_back(picture_.at(x, y));
            }
        }
        return pixels;
    }
    bool any_pixel(Rgb colour) const {
        for (int y = 0; y < picture_.height(); ++y) {
            for (int x = 0; x < picture_.width(); ++x) {
                if (picture_.at(x, y) == colour) return true;
            }
        }
        return false;
    }
    Rgb centre_of(Cell cell) const {
        return picture_.at(left_ + (cell.column - 1) * cell_width_ + cell_width_ / 2,
                           top_ + (cell.row - 1) * cell_height_ + cell_height_ / 2);
    }
    std::string describe() const {
        std::ostringstream text;
        text << "cells of " << cell_width_ << "x" << cell_height_ << " from (" << left_ << ", "
             << top_ << ") in a window of " << picture_.width() << "x" << picture_.height();
        return text.str();
    }

private:
    template <typename Visit>
    void for_each_pixel(Cell cell, Visit visit) const {
        const int x0 = left_ + (cell.column - 1) * cell_width_;
        const int y0 = top_ + (cell.row - 1) * cell_height_;
        for (int y = y0; y < y0 + cell_height_; ++y) {
            for (int x = x0; x < x0 + cell_width_; ++x) visit(picture_.at(x, y));
        }
    }

    const Picture& picture_;
    int cell_width_;
    int cell_height_;
    int left_;
    int top_;
};

// An information screen: text from row 1 down to its prompt, black below.
bool shows_screen(const CellGrid& grid, Rgb black, int prompt_row) {
    if (!grid.row_has_other_than(1, black) || !grid.row_has_other_than(prompt_row, black)) {
        return false;
    }
    for (int row = prompt_row + 1; row <= text_rows; ++row) {
        if (grid.row_has_other_than(row, black)) return false;
    }
    return true;
}

class GameInATerminal : public testing::TestWithParam<Terminal> {
protected:
    void SetUp() override {
        const Terminal& terminal = GetParam();
        shades_ = terminal.shades;
        record_ = session_.work_directory() / "ending";
        std::vector<std::string> command = terminal.command;
        command.insert(command.end(), {"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY",
                                       EXIT_RECORDER, record_.string(), DESSIN_BINARY});
        session_.start_command(command, {"LC_ALL=C.UTF-8"});
        window_ = session_.find_window("dessin-terminal");
        ASSERT_NE(window_, 0u) << terminal.name << " never showed its window; its output:\n"
                               << session_.captured_stderr();
        session_.focus_window(window_);

        ASSERT_TRUE(wait_for(
            [&](const CellGrid& grid) {
                return shows_screen(grid, shades_.black, notice_prompt_row);
            },
            e2e::screen_timeout))
            << "the notice never showed; " << describe();
    }

    // Presses Return at the notice and at the instructions, then waits for the board with the
    // white pencil alone on it.
    void reach_board() {
        session_.press_key(XK_Return);
        ASSERT_TRUE(wait_for(
            [&](const CellGrid& grid) {
                return shows_screen(grid, shades_.black, instructions_prompt_row);
            },
            e2e::screen_timeout))
            << "the instructions never showed; " << describe();
        session_.press_key(XK_Return);
        ASSERT_TRUE(wait_for(
            [&](const CellGrid& grid) {
                return grid.solid(start_, shades_.white) && grid.all_but({start_}, shades_.black);
            },
            e2e::screen_timeout))
            << "the board never showed with the white pencil alone on it; " << describe();
    }

    bool wait_for(const std::function<bool(const CellGrid&)>& shows,
                  e2e::Milliseconds timeout = e2e::key_effect_timeout) {
        return wait_shown(
            [&] {
                const auto picture = session_.grab(window_);
                return picture && shows(CellGrid(*picture));
            },
            timeout);
    }

    // Waits until the terminal's window shows what the condition looks for. A window that has not
    // shown it for a while is exposed, so that the terminal draws it all again: alacritty with
    // software OpenGL on X11 is reported to stop drawing now and then until its window is exposed,
    // which a user moving windows about would hardly notice, and once the notice never showed in
    // its window. Exposing changes nothing the game sent, so it cannot hide a fault of the game.
    bool wait_shown(const std::function<bool()>& condition, e2e::Milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            const auto left = std::chrono::duration_cast<e2e::Milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (e2e::wait_until(condition, std::min(left, expose_after))) return true;
            if (std::chrono::steady_clock::now() >= deadline) return false;
            session_.expose_window(window_);
            ++exposures_;
        }
    }

    // Presses the key and waits until the terminal shows what it must do.
    void press(KeySymbol key, std::initializer_list<KeySymbol> held,
               const std::function<bool(const CellGrid&)>& done) {
        session_.press_key(key, held);
        ASSERT_TRUE(wait_for(done)) << "no effect of key " << key << "; " << describe();
    }

    // Several pictures a moment after a key must all show the same drawing.
    void expect_unchanged(const std::function<bool(const CellGrid&)>& shows) {
        std::this_thread::sleep_for(settle_time);
        for (int shot = 0; shot < shot_count; ++shot) {
            const auto picture = session_.grab(window_);
            ASSERT_TRUE(picture);
            ASSERT_TRUE(shows(CellGrid(*picture))) << "the drawing changed; " << describe();
            std::this_thread::sleep_for(shot_interval);
        }
    }

    // The notice's prompt row as the terminal shows it now.
    std::vector<Rgb> prompt_row() {
        const auto picture = session_.grab(window_);
        return picture ? CellGrid(*picture).row_pixels(notice_prompt_row) : std::vector<Rgb>{};
    }

    // Presses the keys at the notice's prompt one after the other, each that changes the entry
    // once the row shows the change.
    void edit_prompt(const std::vector<std::pair<KeySymbol, bool>>& keys_and_changes) {
        for (const auto& [key, changes] : keys_and_changes) {
            const std::vector<Rgb> before = prompt_row();
            session_.press_key(key);
            if (!changes) continue;
            ASSERT_TRUE(wait_shown([&] { return prompt_row() != before; }, e2e::key_effect_timeout))
                << "no effect of key " << key << " at the prompt; " << describe();
        }
    }

    std::string describe() {
        const auto picture = session_.grab(window_);
        if (!picture) return "the window could not be read";
        const CellGrid grid(*picture);
        std::ostringstream text;
        text << grid.describe() << "; the pencil's cell's centre is " << grid.centre_of(start_)
             << ", the first cell's " << grid.centre_of({1, 1}) << "; the window was exposed "
             << exposures_ << " times; the game "
             << (std::filesystem::exists(record_) ? "ended: " + e2e::read_file(record_)
                                                  : std::string("runs"));
        return text.str();
    }

    static constexpr Cell start_{12, 40};
    e2e::X11Session session_;
    e2e::WindowId window_ = 0;
    Shades shades_{};
    std::filesystem::path record_;
    int exposures_ = 0;
};

TEST_P(GameInATerminal, DrawsErasesIgnoresCtrlArrowsAndGivesTheTerminalBack) {
    ASSERT_NO_FATAL_FAILURE(reach_board());
    const Cell right_of_start{12, 41};
    const Cell below_that{13, 41};
    const Shades s = shades_;

    ASSERT_NO_FATAL_FAILURE(
        press(XK_r, {}, [&](const CellGrid& grid) { return grid.solid(start_, s.red); }));
    ASSERT_NO_FATAL_FAILURE(press(XK_Right, {}, [&](const CellGrid& grid) {
        return grid.solid(start_, s.red) && grid.shows_only(right_of_start, {s.red, s.grey});
    }));
    const auto red_trail = [&](const CellGrid& grid) {
        return grid.solid(start_, s.red) && grid.shows_only(right_of_start, {s.red, s.grey}) &&
               grid.all_but({start_, right_of_start}, s.black);
    };
    // Some terminals send Ctrl+arrows as sequences whose last byte is a colour key's letter.
    for (const KeySymbol arrow : {XK_Right, XK_Down, XK_Up, XK_Left}) {
        session_.press_key(arrow, {XK_Control_L});
        ASSERT_NO_FATAL_FAILURE(expect_unchanged(red_trail)) << "after Ctrl+" << arrow;
    }
    ASSERT_NO_FATAL_FAILURE(press(XK_Down, {}, [&](const CellGrid& grid) {
        return grid.solid(right_of_start, s.red) && grid.shows_only(below_that, {s.red, s.grey}) &&
               grid.solid(start_, s.red);
    }));
    ASSERT_NO_FATAL_FAILURE(press(XK_Delete, {}, [&](const CellGrid& grid) {
        return grid.shows_only(below_that, {s.red, s.grey}) && grid.all_but({below_that}, s.black);
    }));

    // The game ends, and the terminal shows its main screen as the recorder left it: its two
    // lines, the cursor after them, nothing else, none of the game's colours.
    session_.press_key(XK_Escape);
    ASSERT_TRUE(e2e::wait_until([&] { return std::filesystem::exists(record_); }, exit_timeout))
        << "Escape did not end the game";
    const std::string record = e2e::read_file(record_);
    EXPECT_NE(record.find("exited 0"), std::string::npos) << record;
    EXPECT_EQ(line_starting(record, "before "), line_starting(record, "after "))
        << "the terminal's settings differ";
    const bool given_back = wait_for(
        [&](const CellGrid& grid) {
            const Rgb background = grid.centre_of({text_rows, text_columns});
            const Rgb cursor = grid.centre_of({3, 1});
            bool rest_blank = true;
            for (int row = 4; row <= text_rows; ++row) {
                rest_blank = rest_blank && !grid.row_has_other_than(row, background);
            }
            return grid.row_has_other_than(1, background) &&
                   grid.row_has_other_than(2, background) && cursor != background &&
                   grid.solid({3, 1}, cursor) && rest_blank && !grid.any_pixel(s.red);
        },
        exit_timeout);
    EXPECT_TRUE(given_back) << "the terminal does not show its main screen with the cursor; "
                            << describe();
}

// The editing keys reach the prompt's line editor whatever the terminal sends for them, from
// the cursor block and from the keypad with Num Lock off: "abc", Left, "x", Home, Delete, End,
// BackSpace leave "bx", as typing "bx" does.
TEST_P(GameInATerminal, EditsThePromptsEntryWithTheCursorAndKeypadKeys) {
    const std::vector<Rgb> empty = prompt_row();
    ASSERT_NO_FATAL_FAILURE(edit_prompt({{XK_b, true}, {XK_x, true}}));
    const std::vector<Rgb> typed = prompt_row();
    ASSERT_NE(typed, empty);

    struct Keys {
        const char* name;
        KeySymbol left, home, del, end;
    };
    for (const Keys& keys : {Keys{"cursor keys", XK_Left, XK_Home, XK_Delete, XK_End},
                             Keys{"keypad", XK_KP_Left, XK_KP_Home, XK_KP_Delete, XK_KP_End}}) {
        // Escape at a prompt erases the entry.
        session_.press_key(XK_Escape);
        ASSERT_TRUE(wait_shown([&] { return prompt_row() == empty; }, e2e::key_effect_timeout))
            << keys.name << ": Escape did not erase the entry; " << describe();
        ASSERT_NO_FATAL_FAILURE(edit_prompt({{XK_a, true},
                                             {XK_b, true},
                                             {XK_c, true},
                                             {keys.left, false},
                                             {XK_x, true},
                                             {keys.home, false},
                                             {keys.del, true},
                                             {keys.end, false},
                                             {XK_BackSpace, true}}))
            << keys.name;
        EXPECT_TRUE(wait_shown([&] { return prompt_row() == typed; }, e2e::key_effect_timeout))
            << keys.name << ": the entry is not \"bx\"; " << describe();
    }
}

INSTANTIATE_TEST_SUITE_P(Terminals, GameInATerminal, testing::ValuesIn(terminals),
                         [](const testing::TestParamInfo<Terminal>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
