// The game's window on an X11 desktop that states its scale as Xft.dpi, in a private X server
// with a screen large enough for it: the client area at that scale and centred, and the picture
// sharp in it, read at each picture pixel's centre against the font and, at whole factors, as
// uniform squares of device pixels; and the full screen, which leaves that scale aside.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/game_colours.h"
#include "tests/e2e/game_launch.h"
#include "tests/e2e/scaled_picture.h"
#include "tests/e2e/x11_session.h"
#include "tests/support/expected_information_screens.h"

namespace {

using e2e::KeySymbol;
using e2e::Picture;
using e2e::Rgb;
using screen::DisplayScale;

using e2e::black;
using e2e::dark_grey;
using e2e::light_blue;
using e2e::light_cyan;
using e2e::light_green;
using e2e::light_magenta;
using e2e::light_red;
using e2e::white;
using e2e::yellow;

constexpr int screen_width_px = 2560;
constexpr int screen_height_px = 1440;

// A key's effect on the pencil's own cell shows only between its flickers, and a shot of a
// scaled window takes longer: a slowed build may take only a few shots within the usual wait,
// all of them in grey.
constexpr e2e::Milliseconds flicker_timeout = e2e::screen_timeout;

// A desktop's Xft.dpi, the scale it states, and the client area that gives on the screen above:
// 640 x 350 times the scale, centred.
struct DesktopScale {
    const char* name;
    int dpi;
    DisplayScale scale;
    e2e::Geometry client;
};
const DesktopScale desktop_scales[] = {
    {"Dpi96", 96, {1, 1}, {960, 545, 640, 350}},
    {"Dpi144", 144, {3, 2}, {800, 457, 960, 525}},
    {"Dpi192", 192, {2, 1}, {640, 370, 1280, 700}},
};

void PrintTo(const DesktopScale& desktop, std::ostream* out) {
    *out << desktop.name;
}

struct Cell {
    int row, column;
};

bool solid(const Picture& picture, Cell cell, Rgb colour) {
    return picture.cell_colour(cell.row, cell.column) == colour;
}

// The game started on the desktop at the scale, its window found and focused.
class ScaledWindow : public testing::TestWithParam<DesktopScale> {
protected:
    explicit ScaledWindow(bool managed = false)
        : session_(screen_width_px, screen_height_px), managed_(managed) {}

    void SetUp() override {
        if (managed_) e2e::manage_windows(session_);
        session_.set_resources("Xft.antialias:\t1\nXft.dpi:\t" + std::to_string(GetParam().dpi) +
                               "\n");
        e2e::start_game(session_, e2e::game_program());
        window_ = session_.find_window("dessin");
        ASSERT_NE(window_, 0u) << "no window titled \"dessin\"; stderr: "
                               << session_.captured_stderr();
        e2e::give_focus(session_, window_);
        ASSERT_TRUE(e2e::wait_until([this] { return session_.focused_window() == window_; },
                                    e2e::screen_timeout))
            << "the window never got the keyboard focus";
    }

    // The client area as the screen shows it, nothing unless it has the scale's size.
    std::optional<Picture> device_picture() {
        auto device = session_.grab(window_);
        if (!device || device->width() != GetParam().client.width ||
            device->height() != GetParam().client.height) {
            return std::nullopt;
        }
        return device;
    }

    // The client area read back at the picture's own size.
    std::optional<Picture> picture() {
        const auto device = device_picture();
        if (!device) return std::nullopt;
        return e2e::picture_at_centres(*device, 0, 0, GetParam().scale);
    }

    bool wait_for(const std::function<bool(const Picture&)>& shows,
                  e2e::Milliseconds timeout = e2e::key_effect_timeout) {
        return e2e::wait_until(
            [&] {
                const auto shown = picture();
                return shown && shows(*shown);
            },
            timeout);
    }

    // At a whole factor, how many picture pixels the window shows now as anything but a uniform
    // square; 0 at other scales, where the edges blend.
    int uneven_squares_now() {
        const DisplayScale scale = GetParam().scale;
        if (scale.denominator != 1) return 0;
        const auto device = device_picture();
        if (!device) return -1;
        return e2e::uneven_squares(*device, 0, 0, scale.numerator);
    }

    // Waits for the text screen, read at the pixels' centres, then checks that it is drawn with
    // uniform squares at a whole factor.
    void expect_text_screen(const std::vector<std::string>& rows, const char* name) {
        const std::vector<Rgb> expected = e2e::text_pixels(rows);
        std::optional<Picture> last;
        const bool shown = e2e::wait_until(
            [&] {
                last = picture();
                return last && e2e::mismatches(*last, 0, 0, expected) == 0;
            },
            e2e::screen_timeout);
        ASSERT_TRUE(shown) << name << " differs from the font's in "
                           << (last ? e2e::mismatches(*last, 0, 0, expected) : -1)
                           << " picture pixels";
        EXPECT_EQ(uneven_squares_now(), 0) << name;
    }

    e2e::X11Session session_;
    bool managed_;
    e2e::WindowId window_ = 0;
};

// The same desktops with a window manager, which the full screen needs.
class ScaledFullScreen : public ScaledWindow {
protected:
    ScaledFullScreen() : ScaledWindow(true) {}
};

TEST_P(ScaledWindow, ShowsTheInformationScreensSharpInAClientAreaAtTheScale) {
    EXPECT_EQ(session_.client_geometry(window_), GetParam().client);
    ASSERT_NO_FATAL_FAILURE(expect_text_screen(expected_notice(), "the notice"));
    session_.press_key(XK_Return);
    ASSERT_NO_FATAL_FAILURE(expect_text_screen(expected_instructions(), "the instructions"));
}

TEST_P(ScaledWindow, DrawsATrailInEveryColourSharply) {
    for (const auto& rows : {expected_notice(), expected_instructions()}) {
        const std::vector<Rgb> expected = e2e::text_pixels(rows);
        ASSERT_TRUE(
            wait_for([&](const Picture& p) { return e2e::mismatches(p, 0, 0, expected) == 0; },
                     e2e::screen_timeout));
        session_.press_key(XK_Return);
    }
    Cell pencil{12, 40};
    ASSERT_TRUE(
        wait_for([&](const Picture& p) { return solid(p, pencil, white); }, e2e::screen_timeout))
        << "the board never showed";

    struct Case {
        const char* name;
        KeySymbol key;
        bool with_shift;
        Rgb colour;
    };
    const Case cases[] = {
        {"r", XK_r, false, light_red},  {"shift+J", XK_j, true, yellow},
        {"b", XK_b, false, light_blue}, {"v", XK_v, false, light_green},
        {"c", XK_c, false, light_cyan}, {"m", XK_m, false, light_magenta},
        {"n", XK_n, false, black},      {"w", XK_w, false, white},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("colour key ") + c.name);
        if (c.with_shift) {
            session_.press_key(c.key, {XK_Shift_L});
        } else {
            session_.press_key(c.key);
        }
        ASSERT_TRUE(wait_for([&](const Picture& p) { return solid(p, pencil, c.colour); },
                             flicker_timeout));
        // The pencil's cell flickers in dark grey: on a black trail only the grey shows the move.
        const Cell next{pencil.row, pencil.column + 1};
        session_.press_key(XK_Right);
        ASSERT_TRUE(wait_for(
            [&](const Picture& p) {
                const bool grey = solid(p, next, dark_grey);
                return solid(p, pencil, c.colour) &&
                       p.cell_shows_only(next.row, next.column, {dark_grey, c.colour}) &&
                       (c.colour == black ? grey : !grey);
            },
            flicker_timeout))
            << "the move after the colour key did not show";
        pencil = next;
    }

    const auto shown = picture();
    ASSERT_TRUE(shown) << "the window could not be read at its size";
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
        EXPECT_TRUE(solid(*shown, {12, 40 + i}, cases[i].colour)) << cases[i].name;
    }
    // Everything else black: the trail and the pencil after it are the only cells drawn.
    int drawn_elsewhere = 0;
    for (int row = 1; row <= 25; ++row) {
        for (int column = 1; column <= 80; ++column) {
            const bool trail =
                row == 12 && column >= 40 && column <= 40 + static_cast<int>(std::size(cases));
            if (!trail && !solid(*shown, {row, column}, black)) ++drawn_elsewhere;
        }
    }
    EXPECT_EQ(drawn_elsewhere, 0);
    EXPECT_EQ(uneven_squares_now(), 0);
}

// The full screen leaves the desktop's scale aside: the 640 x 480 display is enlarged by the
// largest whole factor that fits the screen's 2560 x 1440 device pixels, three, and stands at
// (320, 0), the picture 3 x 65 lines below. The window comes back at the desktop's scale.
TEST_P(ScaledFullScreen, FillsTheScreenByWholeFactorsAndComesBackAtTheScale) {
    constexpr int factor = 3;
    constexpr int left = 320;
    constexpr int top = factor * 65;
    ASSERT_NO_FATAL_FAILURE(expect_text_screen(expected_notice(), "the notice"));
    session_.press_key(XK_Return, {XK_Alt_L});
    const std::vector<Rgb> notice = e2e::text_pixels(expected_notice());
    std::optional<Picture> screen;
    const bool full = e2e::wait_until(
        [&] {
            screen = session_.grab(session_.root_window());
            if (!screen) return false;
            for (int x = 0; x < screen->width(); x += 7) {
                if (screen->at(x, top - 1) != black ||
                    screen->at(x, top + factor * e2e::picture_height_px) != black) {
                    return false;
                }
            }
            return e2e::mismatches(e2e::picture_at_centres(*screen, left, top, {factor, 1}), 0, 0,
                                   notice) == 0;
        },
        e2e::screen_timeout);
    ASSERT_TRUE(full) << "no full screen with the notice enlarged three times at (" << left << ", "
                      << top << ")";
    EXPECT_EQ(e2e::uneven_squares(*screen, left, top, factor), 0);

    session_.press_key(XK_Return, {XK_Alt_L});
    EXPECT_NO_FATAL_FAILURE(expect_text_screen(expected_notice(), "the notice back in the window"));
}

std::string desktop_name(const testing::TestParamInfo<DesktopScale>& info) {
    return info.param.name;
}
INSTANTIATE_TEST_SUITE_P(Desktops, ScaledWindow, testing::ValuesIn(desktop_scales), desktop_name);
INSTANTIATE_TEST_SUITE_P(Desktops, ScaledFullScreen, testing::ValuesIn(desktop_scales),
                         desktop_name);

}  // namespace
