// The notice and the instructions in the built game's window in a private X server, driven by
// real key events: the screens cell by cell, the line read at their prompts, and Return.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "screen/model/font.h"
#include "tests/e2e/game_launch.h"
#include "tests/e2e/x11_session.h"
#include "tests/support/expected_information_screens.h"

namespace {

using e2e::KeySymbol;
using e2e::Picture;
using e2e::Rgb;

constexpr Rgb black{0, 0, 0};
constexpr Rgb dark_grey{85, 85, 85};
constexpr Rgb white{255, 255, 255};
constexpr int text_rows = 25;
constexpr int text_columns = 80;

// How long a key that must change nothing gets to show that it did not.
constexpr e2e::Milliseconds settle_time{500};

// True when every pixel of the cell shows the glyph of `code`, white on black.
bool cell_shows(const Picture& picture, int row, int column, unsigned char code) {
    const int x0 = (column - 1) * e2e::cell_width_px;
    const int y0 = (row - 1) * e2e::cell_height_px;
    for (int y = 0; y < e2e::cell_height_px; ++y) {
        for (int x = 0; x < e2e::cell_width_px; ++x) {
            const bool on = font::glyphs[code][y] & (0x80 >> x);
            if (picture.at(x0 + x, y0 + y) != (on ? white : black)) return false;
        }
    }
    return true;
}

// True when the picture shows exactly these rows from row 1, and blanks everywhere else.
bool shows_rows(const Picture& picture, const std::vector<std::string>& rows) {
    for (int row = 1; row <= text_rows; ++row) {
        std::string expected = row <= static_cast<int>(rows.size()) ? rows[row - 1] : "";
        expected.resize(text_columns, ' ');
        for (int column = 1; column <= text_columns; ++column) {
            const auto code = static_cast<unsigned char>(expected[column - 1]);
            if (!cell_shows(picture, row, column, code)) return false;
        }
    }
    return true;
}

// The board as the drawing loop starts it: black, with the white pencil flickering at row 12,
// column 40.
bool shows_fresh_board(const Picture& picture) {
    for (int row = 1; row <= text_rows; ++row) {
        for (int column = 1; column <= text_columns; ++column) {
            if (row == 12 && column == 40) {
                if (!picture.cell_shows_only(row, column, {white, dark_grey})) return false;
            } else if (picture.cell_colour(row, column) != black) {
                return false;
            }
        }
    }
    return true;
}

// The game in its own X server, its window found and focused, the notice shown in full.
class InformationWindow : public ::testing::Test {
protected:
    void SetUp() override {
        e2e::start_game(session_, e2e::game_program());
        window_ = session_.find_window("dessin");
        ASSERT_NE(window_, 0u) << "no window titled \"dessin\" within the time allowed";
        e2e::give_focus(session_, window_);
        ASSERT_TRUE(e2e::wait_until([this] { return session_.focused_window() == window_; },
                                    e2e::screen_timeout))
            << "the window never got the keyboard focus";
        ASSERT_TRUE(wait_for_rows(expected_notice(), e2e::screen_timeout))
            << "the notice never showed as its table gives it";
    }

    bool wait_for(const std::function<bool(const Picture&)>& shows,
                  e2e::Milliseconds timeout = e2e::key_effect_timeout) {
        return session_.wait_for_picture(window_, shows, timeout);
    }
    bool wait_for_rows(const std::vector<std::string>& rows,
                       e2e::Milliseconds timeout = e2e::key_effect_timeout) {
        return wait_for([&](const Picture& picture) { return shows_rows(picture, rows); }, timeout);
    }

    // Presses the keys one after the other, each once the screen shows what it did.
    void press_keys(const std::vector<KeySymbol>& keys, const std::vector<std::string>& after) {
        for (std::size_t i = 0; i < keys.size(); ++i) {
            session_.press_key(keys[i]);
            ASSERT_TRUE(wait_for_rows(expected_notice(after[i])))
                << "after key " << i << " the prompt row should end in \"" << after[i] << "\"";
        }
    }

    e2e::X11Session session_;
    e2e::WindowId window_ = 0;
};

TEST_F(InformationWindow, TextTypedAtThePromptIsShownAfterItAndEdited) {
    press_keys({XK_a, XK_b, XK_c, XK_Left, XK_x, XK_Home, XK_Delete, XK_End, XK_BackSpace},
               {"a", "ab", "abc", "abc", "abxc", "abxc", "bxc", "bxc", "bx"});
    session_.press_key(XK_Return);
    EXPECT_TRUE(wait_for_rows(expected_instructions(), e2e::screen_timeout))
        << "the instructions never showed as their table gives them";
}

TEST_F(InformationWindow, EscapeErasesTheEntryAndTheProgramGoesOn) {
    press_keys({XK_o, XK_k}, {"o", "ok"});
    session_.press_key(XK_Escape);
    EXPECT_TRUE(wait_for_rows(expected_notice())) << "the entry was not erased";
    std::this_thread::sleep_for(settle_time);
    EXPECT_TRUE(session_.program_running()) << "Escape at the prompt ended the program";
    press_keys({XK_z}, {"z"});
    session_.press_key(XK_Return);
    EXPECT_TRUE(wait_for_rows(expected_instructions(), e2e::screen_timeout));
}

TEST_F(InformationWindow, CloseRequestsAreIgnoredWhileAScreenWaits) {
    press_keys({XK_a}, {"a"});
    session_.send_close_request(window_);
    session_.press_key(XK_F4, {XK_Alt_L});
    std::this_thread::sleep_for(settle_time);
    EXPECT_TRUE(session_.program_running()) << "the program ended";
    EXPECT_TRUE(session_.window_viewable(window_)) << "the window is no longer shown";
    EXPECT_TRUE(wait_for_rows(expected_notice("a"))) << "the screen changed";
    session_.press_key(XK_Return);
    EXPECT_TRUE(wait_for_rows(expected_instructions(), e2e::screen_timeout));
}

TEST_F(InformationWindow, TwoReturnsBackToBackReachTheBoard) {
    session_.press_key(XK_Return);
    session_.press_key(XK_Return);
    EXPECT_TRUE(wait_for(shows_fresh_board, e2e::screen_timeout))
        << "the board never showed with the pencil alone on it";
    EXPECT_TRUE(session_.program_running());
}

}  // namespace
