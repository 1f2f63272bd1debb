// Plays the built game in a private headless Wayland compositor with no X server, as a user of a
// tiling Wayland desktop would: the window the compositor gives it, the picture it shows there
// pixel for pixel, keys from a virtual keyboard, the close request, full screen and Escape.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/game_command.h"
#include "tests/e2e/scaled_picture.h"
#include "tests/e2e/wayland_session.h"
#include "tests/support/expected_information_screens.h"

namespace {

using e2e::Geometry;
using e2e::mismatches;
using e2e::Picture;
using e2e::Rgb;
using e2e::text_pixels;

constexpr Rgb black{0, 0, 0};
constexpr Rgb dark_grey{85, 85, 85};
constexpr Rgb light_red{255, 85, 85};
constexpr Rgb white{255, 255, 255};

constexpr int text_rows = 25;
constexpr int text_columns = 80;
constexpr int window_width_px = 640;
constexpr int window_height_px = 350;
// The headless output, and where the full screen puts the picture on it: a 640 x 480 display
// scaled by 1 and centred, the picture 65 lines down in it.
constexpr Geometry output{0, 0, 1024, 768};
constexpr Geometry full_screen_picture{192, 144 + 65, window_width_px, window_height_px};

// How long a key that must change nothing gets to show that it did not, and how many pictures,
// how far apart, must then agree.
constexpr e2e::Milliseconds settle_time{500};
constexpr int shot_count = 5;
constexpr e2e::Milliseconds shot_interval{50};

struct Cell {
    int row, column;
};

bool solid(const Picture& picture, Cell cell, Rgb colour) {
    return picture.cell_colour(cell.row, cell.column) == colour;
}

// The pencil's cell flickers: each of its pixels may be dark grey or the pencil's colour.
bool shows_pencil(const Picture& picture, Cell cell, Rgb colour) {
    return picture.cell_shows_only(cell.row, cell.column, {dark_grey, colour});
}

// Every cell black but the given ones.
bool black_except(const Picture& picture, const std::vector<Cell>& cells) {
    for (int row = 1; row <= text_rows; ++row) {
        for (int column = 1; column <= text_columns; ++column) {
            bool listed = false;
            for (const Cell cell : cells)
                listed = listed || (cell.row == row && cell.column == column);
            if (!listed && !solid(picture, {row, column}, black)) return false;
        }
    }
    return true;
}

// The game in a compositor of its own, its window found.
class GameOnWayland : public testing::Test {
protected:
    explicit GameOnWayland(bool keyboard_from_start = true, int output_scale = 1)
        : session_(keyboard_from_start, output_scale), scale_(output_scale) {}

    void SetUp() override {
        session_.start_command(e2e::game_command());
        const auto window = session_.wait_for_program_window();
        ASSERT_TRUE(window) << "the game never had a window; stderr: "
                            << session_.captured_stderr();
        // The compositor floats the window once it knows its fixed size.
        ASSERT_TRUE(e2e::wait_until(
            [&] {
                window_ = *session_.program_window();
                return window_.floating && window_.content.width == window_width_px &&
                       window_.content.height == window_height_px;
            },
            e2e::screen_timeout))
            << "the window is " << (window_.floating ? "floating" : "tiled") << ", "
            << window_.content;
    }

    // The window's client area now in device pixels, nothing unless it has the window's size
    // at the output's scale; its place is read afresh each time, as the compositor may still
    // move the window while it settles.
    std::optional<Picture> grab_device() {
        const auto window = session_.program_window();
        if (!window || window->content.width != window_width_px ||
            window->content.height != window_height_px) {
            return std::nullopt;
        }
        window_ = *window;
        auto picture = session_.grab(window_.content);
        if (!picture || picture->width() != window_width_px * scale_ ||
            picture->height() != window_height_px * scale_) {
            return std::nullopt;
        }
        return picture;
    }

    // The client area read back at the picture's own size, each pixel at its centre.
    std::optional<Picture> grab() {
        auto picture = grab_device();
        if (!picture || scale_ == 1) return picture;
        return e2e::picture_at_centres(*picture, 0, 0, {scale_, 1});
    }

    bool wait_for(const std::function<bool(const Picture&)>& shows,
                  e2e::Milliseconds timeout = e2e::key_effect_timeout) {
        return e2e::wait_until(
            [&] {
                const auto picture = grab();
                return picture && shows(*picture);
            },
            timeout);
    }

    bool wait_for_text(const std::vector<std::string>& rows, e2e::Milliseconds timeout) {
        const std::vector<Rgb> expected = text_pixels(rows);
        return wait_for(
            [&](const Picture& picture) { return mismatches(picture, 0, 0, expected) == 0; },
            timeout);
    }

    // Presses Return at the notice and at the instructions, each once it shows, then waits for
    // the board with the pencil alone on it.
    void reach_board() {
        ASSERT_TRUE(wait_for_text(expected_notice(), e2e::screen_timeout));
        session_.press_key("Return");
        ASSERT_TRUE(wait_for_text(expected_instructions(), e2e::screen_timeout));
        session_.press_key("Return");
        ASSERT_TRUE(wait_for(
            [](const Picture& picture) {
                return solid(picture, start_, white) && black_except(picture, {start_});
            },
            e2e::screen_timeout))
            << "the board never showed with the pencil alone on it";
    }

    // Presses the key and waits until the window shows what it must do.
    void press(const std::string& key, const std::function<bool(const Picture&)>& done) {
        session_.press_key(key);
        ASSERT_TRUE(wait_for(done)) << "no effect of " << key;
    }

    static constexpr Cell start_{12, 40};
    wayland::Session session_;
    int scale_;
    wayland::WindowState window_;
};

TEST_F(GameOnWayland, FloatsTitledWithTheExecutableHoldsOffTheScreenSaverAndShowsTheNotice) {
    EXPECT_EQ(window_.title, "dessin");
    EXPECT_TRUE(window_.inhibits_idle) << "the screen saver is not held off";
    const std::vector<Rgb> expected = text_pixels(expected_notice());
    std::optional<Picture> picture;
    const bool shown = e2e::wait_until(
        [&] {
            picture = grab();
            return picture && mismatches(*picture, 0, 0, expected) == 0;
        },
        e2e::screen_timeout);
    EXPECT_TRUE(shown) << "the window at " << window_.content << " differs from the notice in "
                       << (picture ? mismatches(*picture, 0, 0, expected) : -1) << " pixels";
}

TEST_F(GameOnWayland, DrawsIgnoresTheCloseRequestAndEndsWithEscapeSilently) {
    ASSERT_NO_FATAL_FAILURE(reach_board());
    const Cell right_of_start{12, 41};
    const Cell below_that{13, 41};
    ASSERT_NO_FATAL_FAILURE(press("Right", [&](const Picture& picture) {
        return solid(picture, start_, white) && shows_pencil(picture, right_of_start, white);
    }));
    // A letter comes through text input, and its colour is the palette's exactly.
    ASSERT_NO_FATAL_FAILURE(press(
        "r", [&](const Picture& picture) { return solid(picture, right_of_start, light_red); }));
    ASSERT_NO_FATAL_FAILURE(press("Down", [&](const Picture& picture) {
        return solid(picture, right_of_start, light_red) &&
               shows_pencil(picture, below_that, light_red) && solid(picture, start_, white) &&
               black_except(picture, {start_, right_of_start, below_that});
    }));

    session_.send_close_request();
    std::this_thread::sleep_for(settle_time);
    for (int shot = 0; shot < shot_count; ++shot) {
        ASSERT_TRUE(session_.program_running()) << "the close request ended the game";
        const auto picture = grab();
        ASSERT_TRUE(picture);
        EXPECT_TRUE(solid(*picture, start_, white) && solid(*picture, right_of_start, light_red) &&
                    shows_pencil(*picture, below_that, light_red) &&
                    black_except(*picture, {start_, right_of_start, below_that}))
            << "the drawing changed after the close request";
        std::this_thread::sleep_for(shot_interval);
    }
    ASSERT_TRUE(session_.program_window()) << "the window is gone";

    session_.press_key("Escape");
    const auto status = session_.wait_for_exit(e2e::screen_timeout);
    ASSERT_TRUE(status) << "Escape did not end the game";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "wait status " << *status;
    EXPECT_EQ(session_.captured_stdout(), "");
    EXPECT_EQ(session_.captured_stderr(), "");
}

TEST_F(GameOnWayland, AltEnterShowsThePictureWhereItStandsOnX11AndBack) {
    const std::vector<Rgb> notice = text_pixels(expected_notice());
    ASSERT_TRUE(wait_for_text(expected_notice(), e2e::screen_timeout));
    session_.press_key("Return", {"alt"});
    std::optional<Picture> screen;
    const bool full = e2e::wait_until(
        [&] {
            const auto window = session_.program_window();
            if (!window || !window->full_screen || !(window->content == output)) return false;
            screen = session_.grab(output);
            if (!screen) return false;
            for (int y = 0; y < output.height; y += 7) {
                for (int x = 0; x < output.width; x += 7) {
                    const bool inside = x >= full_screen_picture.x &&
                                        x < full_screen_picture.x + full_screen_picture.width &&
                                        y >= full_screen_picture.y &&
                                        y < full_screen_picture.y + full_screen_picture.height;
                    if (!inside && screen->at(x, y) != black) return false;
                }
            }
            return mismatches(*screen, full_screen_picture.x, full_screen_picture.y, notice) == 0;
        },
        e2e::screen_timeout);
    EXPECT_TRUE(full) << "no full screen with the notice 1:1 at " << full_screen_picture;

    session_.press_key("Return", {"alt"});
    EXPECT_TRUE(e2e::wait_until(
        [&] {
            const auto window = session_.program_window();
            if (!window || window->full_screen || !window->floating) return false;
            window_ = *window;
            return window_.content.width == window_width_px &&
                   window_.content.height == window_height_px;
        },
        e2e::screen_timeout))
        << "the window did not come back at its size: " << window_.content;
    EXPECT_TRUE(wait_for_text(expected_notice(), e2e::screen_timeout));
    EXPECT_TRUE(session_.program_running());
}

// An output at 200 %, as on a high-density laptop screen: the window keeps its logical size, and
// its buffer has twice as many device pixels each way.
class GameOnWaylandAtScale2 : public GameOnWayland {
protected:
    GameOnWaylandAtScale2() : GameOnWayland(true, 2) {}

    // How many picture pixels the window shows now as anything but a uniform 2 x 2 square.
    int uneven_squares_now() {
        const auto device = grab_device();
        return device ? e2e::uneven_squares(*device, 0, 0, 2) : -1;
    }
};

// Only the notice, with no key pressed: at this scale, where each pass draws four times the
// pixels through software OpenGL, a build slowed by ThreadSanitizer lost keys on the board.
TEST_F(GameOnWaylandAtScale2, DrawsEachPicturePixelAsAUniformSquareOfFourDevicePixels) {
    ASSERT_TRUE(wait_for_text(expected_notice(), e2e::screen_timeout))
        << "the notice never showed at 1280 x 700 device pixels";
    EXPECT_EQ(uneven_squares_now(), 0);
}

// The full screen fills the output's 2048 x 1536 device pixels: the 640 x 480 display enlarged
// three times, at (64, 48), the picture 3 x 65 lines below that. Left to the compositor, whose
// 1024 x 768 logical pixels only fit it once, it would be doubled at best.
TEST_F(GameOnWaylandAtScale2, FullScreenEnlargesThePictureByWholeFactorsOfDevicePixels) {
    constexpr int factor = 3;
    constexpr int left = 64;
    constexpr int top = 48 + factor * 65;
    const std::vector<Rgb> notice = text_pixels(expected_notice());
    ASSERT_TRUE(wait_for_text(expected_notice(), e2e::screen_timeout));
    session_.press_key("Return", {"alt"});
    std::optional<Picture> screen;
    const bool full = e2e::wait_until(
        [&] {
            const auto window = session_.program_window();
            if (!window || !window->full_screen || !(window->content == output)) return false;
            screen = session_.grab(output);
            if (!screen || screen->width() != 2 * output.width ||
                screen->height() != 2 * output.height) {
                return false;
            }
            for (int x = 0; x < screen->width(); x += 7) {
                if (screen->at(x, top - 1) != black ||
                    screen->at(x, top + factor * window_height_px) != black) {
                    return false;
                }
            }
            return mismatches(e2e::picture_at_centres(*screen, left, top, {factor, 1}), 0, 0,
                              notice) == 0;
        },
        e2e::screen_timeout);
    ASSERT_TRUE(full) << "no full screen with the notice enlarged three times at (" << left << ", "
                      << top << ")";
    EXPECT_EQ(e2e::uneven_squares(*screen, left, top, factor), 0);

    session_.press_key("Return", {"alt"});
    EXPECT_TRUE(wait_for_text(expected_notice(), e2e::screen_timeout))
        << "the window did not come back at 1280 x 700 device pixels";
    EXPECT_EQ(uneven_squares_now(), 0);
}

// A seat with no keyboard as the window opens, as on a tablet or a kiosk until one is plugged in.
class GameOnWaylandWithNoKeyboard : public GameOnWayland {
protected:
    GameOnWaylandWithNoKeyboard() : GameOnWayland(false) {}
};

// SDL starts no text input when the seat has no keyboard at the start; the letters must still
// come from a keyboard plugged in later.
TEST_F(GameOnWaylandWithNoKeyboard, LettersComeFromAKeyboardPluggedInLater) {
    ASSERT_TRUE(wait_for_text(expected_notice(), e2e::screen_timeout));
    session_.add_keyboard();
    ASSERT_NO_FATAL_FAILURE(reach_board());
    ASSERT_NO_FATAL_FAILURE(
        press("r", [](const Picture& picture) { return solid(picture, start_, light_red); }));
    session_.press_key("Escape");
    const auto status = session_.wait_for_exit(e2e::screen_timeout);
    ASSERT_TRUE(status) << "Escape did not end the game";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "wait status " << *status;
}

}  // namespace
