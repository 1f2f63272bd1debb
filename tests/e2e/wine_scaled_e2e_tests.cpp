// The Windows build on a scaled display, under Wine told the display's DPI: the window's size and
// place, the information screens and a trail in every colour read at each picture pixel's
// centre, whole factors as uniform squares, and full screen and back.
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "screen/model/font.h"
#include "tests/e2e/game_colours.h"
#include "tests/e2e/game_launch.h"
#include "tests/e2e/wine_session.h"
#include "tests/e2e/x11_session.h"
#include "tests/support/expected_information_screens.h"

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

constexpr int picture_width = 640;
constexpr int picture_height = 350;
constexpr int text_rows = 25;
constexpr int text_columns = 80;
constexpr int start_row = 12;
constexpr int start_column = 40;

// Large enough for the window at 200 % and for full screen at twice 640 x 480.
constexpr int screen_width = 1920;
constexpr int screen_height = 1080;

struct Scale {
    int dpi;
    int client_width;
    int client_height;
};

void PrintTo(const Scale& scale, std::ostream* out) {
    *out << scale.dpi << " dpi";
}

std::string scale_name(const testing::TestParamInfo<Scale>& info) {
    return std::to_string(info.param.dpi) + "dpi";
}

// The picture as a scaled window shows it: picture pixel (x, y) is read at the device pixel
// under its centre, ((x + 0.5) s, (y + 0.5) s), which lies wholly inside it at 150 % and at whole
// factors, so that it has the pixel's exact colour however the edges are blended.
class ScaledPicture {
public:
    ScaledPicture(const Picture& shown, int dpi, int left = 0, int top = 0)
        : shown_(shown), dpi_(dpi), left_(left), top_(top) {}

    Rgb at(int x, int y) const {
        return shown_.at(left_ + (2 * x + 1) * dpi_ / 192, top_ + (2 * y + 1) * dpi_ / 192);
    }

    // The colour of every picture pixel of the cell (1-based) if they are all the same.
    std::optional<Rgb> cell_colour(int row, int column) const {
        const Rgb first = at(8 * (column - 1), 14 * (row - 1));
        for (int y = 14 * (row - 1); y < 14 * row; ++y) {
            for (int x = 8 * (column - 1); x < 8 * column; ++x) {
                if (at(x, y) != first) return std::nullopt;
            }
        }
        return first;
    }

    bool cell_shows_only(int row, int column, std::initializer_list<Rgb> colours) const {
        for (int y = 14 * (row - 1); y < 14 * row; ++y) {
            for (int x = 8 * (column - 1); x < 8 * column; ++x) {
                if (std::find(colours.begin(), colours.end(), at(x, y)) == colours.end()) {
                    return false;
                }
            }
        }
        return true;
    }

    // True when every cell shows the expected rows' characters, white on black, against the
    // font: rows[0] is row 1, shorter and missing rows blank.
    bool shows_rows(const std::vector<std::string>& rows) const {
        for (int row = 1; row <= text_rows; ++row) {
            std::string expected = row <= static_cast<int>(rows.size()) ? rows[row - 1] : "";
            expected.resize(text_columns, ' ');
            for (int column = 1; column <= text_columns; ++column) {
                const auto code = static_cast<unsigned char>(expected[column - 1]);
                for (int y = 0; y < 14; ++y) {
                    for (int x = 0; x < 8; ++x) {
                        const bool on = font::glyphs[code][y] & (0x80 >> x);
                        const Rgb pixel = at(8 * (column - 1) + x, 14 * (row - 1) + y);
                        if (pixel != (on ? white : black)) return false;
                    }
                }
            }
        }
        return true;
    }

private:
    const Picture& shown_;
    int dpi_;
    int left_;
    int top_;
};

// At a whole factor, whether every picture pixel from (left, top) is a uniform factor x factor
// square, and where the first one that is not stands.
testing::AssertionResult uniform_squares(const Picture& shown, int factor, int left = 0,
                                         int top = 0) {
    for (int y = 0; y < picture_height; ++y) {
        for (int x = 0; x < picture_width; ++x) {
            const Rgb first = shown.at(left + factor * x, top + factor * y);
            for (int dy = 0; dy < factor; ++dy) {
                for (int dx = 0; dx < factor; ++dx) {
                    if (shown.at(left + factor * x + dx, top + factor * y + dy) != first) {
                        return testing::AssertionFailure()
                               << "picture pixel (" << x << ", " << y << ") is not uniform";
                    }
                }
            }
        }
    }
    return testing::AssertionSuccess();
}

// The game under Wine at the scale's DPI, in a screen of its own, its window found and focused.
class ScaledWindow : public testing::TestWithParam<Scale> {
protected:
    void SetUp() override {
        e2e::set_display_dpi(GetParam().dpi);
        e2e::start_game(session_, e2e::game_program());
        window_ = session_.find_window("dessin");
        ASSERT_NE(window_, 0u) << "no window titled \"dessin\" within the time allowed";
        e2e::give_focus(session_, window_);
        ASSERT_TRUE(e2e::wait_until([this] { return session_.focused_window() == window_; },
                                    e2e::screen_timeout))
            << "the window never got the keyboard focus";
    }

    bool wait_for(const std::function<bool(const ScaledPicture&)>& shows,
                  e2e::Milliseconds timeout = e2e::key_effect_timeout) {
        return session_.wait_for_picture(
            window_,
            [&](const Picture& picture) {
                return picture.width() == GetParam().client_width &&
                       picture.height() == GetParam().client_height &&
                       shows(ScaledPicture(picture, GetParam().dpi));
            },
            timeout);
    }

    // The window's picture now, checked as uniform squares at a whole factor; a failed grab
    // fails the test.
    std::optional<Picture> grab_checked() {
        auto picture = session_.grab(window_);
        const int dpi = GetParam().dpi;
        if (!picture) {
            ADD_FAILURE() << "the window could not be read";
        } else if (dpi % 96 == 0) {
            EXPECT_TRUE(uniform_squares(*picture, dpi / 96));
        }
        return picture;
    }

    e2e::Geometry window_geometry() const {
        const Scale& scale = GetParam();
        return {(screen_width - scale.client_width) / 2, (screen_height - scale.client_height) / 2,
                scale.client_width, scale.client_height};
    }

    e2e::X11Session session_{screen_width, screen_height};
    e2e::WindowId window_ = 0;
};

TEST_P(ScaledWindow, ShowsTheScreensAndATrailInEveryColourSharplyAtItsSize) {
    EXPECT_EQ(session_.client_geometry(window_), window_geometry())
        << "the client area is not the picture's size at the scale, centred";

    ASSERT_TRUE(wait_for([](const ScaledPicture& p) { return p.shows_rows(expected_notice()); },
                         e2e::screen_timeout))
        << "the notice never showed as its table gives it";
    grab_checked();
    session_.press_key(XK_Return);
    ASSERT_TRUE(
        wait_for([](const ScaledPicture& p) { return p.shows_rows(expected_instructions()); },
                 e2e::screen_timeout))
        << "the instructions never showed as their table gives them";
    grab_checked();
    session_.press_key(XK_Return);

    struct Paint {
        std::string name;
        KeySymbol key;
        bool with_shift;
        Rgb colour;
    };
    // Every colour key, black among them.
    const Paint paints[] = {
        {"r", XK_r, false, light_red},  {"shift+J", XK_j, true, yellow},
        {"b", XK_b, false, light_blue}, {"v", XK_v, false, light_green},
        {"c", XK_c, false, light_cyan}, {"m", XK_m, false, light_magenta},
        {"n", XK_n, false, black},      {"w", XK_w, false, white},
    };
    ASSERT_TRUE(wait_for(
        [](const ScaledPicture& p) { return p.cell_colour(start_row, start_column) == white; },
        e2e::screen_timeout))
        << "the board never showed the white pencil";
    int column = start_column;
    for (const Paint& paint : paints) {
        SCOPED_TRACE("colour key " + paint.name);
        if (paint.with_shift) {
            session_.press_key(paint.key, {XK_Shift_L});
        } else {
            session_.press_key(paint.key);
        }
        ASSERT_TRUE(wait_for([&](const ScaledPicture& p) {
            return p.cell_colour(start_row, column) == paint.colour;
        })) << "the pencil's cell did not take the colour";
        session_.press_key(XK_Right);
        // The cell left behind keeps the colour; the pencil shows on the next one.
        ASSERT_TRUE(wait_for([&](const ScaledPicture& p) {
            return p.cell_colour(start_row, column) == paint.colour &&
                   p.cell_shows_only(start_row, column + 1, {paint.colour, dark_grey}) &&
                   p.cell_colour(start_row, column + 1) != paint.colour;
        })) << "the move did not leave the colour behind";
        ++column;
    }
    // One row down in white, so that the pencil's flicker, which draws its own row again, does
    // not draw the trail's.
    session_.press_key(XK_Down);
    const int pencil_row = start_row + 1;
    // The trail, the pencil in white or grey, black everywhere else.
    const auto shows_trail = [&](const ScaledPicture& p) {
        for (int row = 1; row <= text_rows; ++row) {
            for (int c = 1; c <= text_columns; ++c) {
                const int i = c - start_column;
                if (row == pencil_row && c == column) {
                    if (!p.cell_shows_only(row, c, {white, dark_grey})) return false;
                } else if (row == start_row && i >= 0 && i < static_cast<int>(std::size(paints))) {
                    if (p.cell_colour(row, c) != paints[i].colour) return false;
                } else if (p.cell_colour(row, c) !=
                           (row == start_row && c == column ? white : black)) {
                    return false;
                }
            }
        }
        return true;
    };
    ASSERT_TRUE(wait_for(shows_trail)) << "the trail is not as painted";
    grab_checked();

    // Full screen enlarges the 640 x 480 display twice whatever the scale: the picture stands at
    // (320, 190) in uniform 2 x 2 squares, black around it.
    session_.press_key(XK_Return, {XK_Alt_L});
    const auto full_screen = [&](const Picture& p) {
        if (p.width() != screen_width || p.height() != screen_height) return false;
        for (int y = 0; y < screen_height; ++y) {
            for (int x = 0; x < screen_width; ++x) {
                const bool outside = x < 320 || x >= 1600 || y < 190 || y >= 890;
                if (outside && p.at(x, y) != black) return false;
            }
        }
        return uniform_squares(p, 2, 320, 190) && shows_trail(ScaledPicture(p, 192, 320, 190));
    };
    EXPECT_TRUE(session_.wait_for_picture(session_.root_window(), full_screen, e2e::screen_timeout))
        << "full screen does not show the picture doubled at (320, 190)";
    EXPECT_TRUE(e2e::wait_until(
        [&] {
            const auto geometry = session_.client_geometry(window_);
            return geometry && geometry->width == screen_width && geometry->height == screen_height;
        },
        e2e::screen_timeout))
        << "the window does not cover the screen";

    session_.press_key(XK_Return, {XK_Alt_L});
    EXPECT_TRUE(
        e2e::wait_until([&] { return session_.client_geometry(window_) == window_geometry(); },
                        e2e::screen_timeout))
        << "the window did not come back to its size and place at the scale";
    EXPECT_TRUE(wait_for(shows_trail, e2e::screen_timeout))
        << "the window does not show the trail again";
    grab_checked();

    session_.press_key(XK_Escape);
    const std::optional<int> status = session_.wait_for_exit(e2e::screen_timeout);
    ASSERT_TRUE(status.has_value()) << "the program was still running";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "wait status " << *status;
}

// 150 % and 200 %: the picture 960 x 525 and 1280 x 700.
INSTANTIATE_TEST_SUITE_P(Scales, ScaledWindow,
                         testing::Values(Scale{144, 960, 525}, Scale{192, 1280, 700}), scale_name);

}  // namespace
