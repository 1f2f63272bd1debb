// The window's behaviours beyond the board: the full screen, the screen saver held off while the
// window is open, and the beep, seen from outside in a private X server.

#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/game_launch.h"
#include "tests/e2e/x11_session.h"

namespace {

using e2e::Picture;
using e2e::Rgb;
using namespace std::chrono_literals;

constexpr Rgb black{0, 0, 0};
constexpr Rgb dark_grey{85, 85, 85};
constexpr Rgb white{255, 255, 255};
constexpr Rgb light_red{255, 85, 85};

constexpr int picture_width = 640;
constexpr int picture_height = 350;
constexpr int full_screen_top = 65;

// The last column of a row of cells, seen from (left, top), that holds anything but black.
int text_end_column(const Picture& picture, int left, int top, int row) {
    for (int column = 80; column >= 1; --column) {
        const int x0 = left + 8 * (column - 1);
        const int y0 = top + 14 * (row - 1);
        for (int y = y0; y < y0 + 14; ++y) {
            for (int x = x0; x < x0 + 8; ++x) {
                if (picture.at(x, y) != black) return column;
            }
        }
    }
    return 0;
}

// Every pixel of the cell seen from (left, top) has one of the colours.
bool cell_shows_only(const Picture& picture, int left, int top, int row, int column,
                     std::initializer_list<Rgb> colours) {
    for (int y = top + 14 * (row - 1); y < top + 14 * row; ++y) {
        for (int x = left + 8 * (column - 1); x < left + 8 * column; ++x) {
            if (std::find(colours.begin(), colours.end(), picture.at(x, y)) == colours.end()) {
                return false;
            }
        }
    }
    return true;
}

bool rows_black(const Picture& picture, int first_y, int last_y) {
    for (int y = first_y; y < last_y; ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (picture.at(x, y) != black) return false;
        }
    }
    return true;
}

// The window's client area as the screen shows it, read from the root window: a window
// manager's frame can push the client partly off a 640 x 480 screen, where XGetImage of the
// window itself fails. Pixels off the screen read as black.
std::optional<Picture> client_picture(e2e::X11Session& session, e2e::WindowId window) {
    const auto geometry = session.client_geometry(window);
    const auto screen = session.grab(session.root_window());
    if (!geometry || !screen) return std::nullopt;
    std::vector<Rgb> pixels;
    for (int y = geometry->y; y < geometry->y + geometry->height; ++y) {
        for (int x = geometry->x; x < geometry->x + geometry->width; ++x) {
            const bool shown = x >= 0 && y >= 0 && x < screen->width() && y < screen->height();
            pixels.push_back(shown ? screen->at(x, y) : black);
        }
    }
    return Picture(geometry->width, geometry->height, std::move(pixels));
}

bool wait_for_client_picture(e2e::X11Session& session, e2e::WindowId window,
                             const std::function<bool(const Picture&)>& shows,
                             e2e::Milliseconds timeout) {
    return e2e::wait_until(
        [&] {
            const auto picture = client_picture(session, window);
            return picture && shows(*picture);
        },
        timeout);
}

// The game started in the session, its window found, waiting at the notice's prompt.
class Game {
public:
    explicit Game(e2e::X11Session& session, const std::vector<std::string>& environment = {})
        : session_(session) {
        e2e::start_game(session_, e2e::game_program(), environment);
        window_ = session_.find_window("dessin");
        if (window_ == 0) {
            throw std::runtime_error("no window titled \"dessin\"; the game is " +
                                     std::string(session_.program_running() ? "running" : "gone") +
                                     ", its stderr: " + session_.captured_stderr());
        }
        e2e::give_focus(session_, window_);
        if (!e2e::wait_until([this] { return session_.focused_window() == window_; },
                             e2e::screen_timeout)) {
            throw std::runtime_error("the window never got the focus");
        }
        wait_for_prompt(22, "the notice");
    }

    // Closes the notice and the instructions and waits for the pencil on the board.
    void go_to_board() {
        session_.press_key(XK_Return);
        wait_for_prompt(20, "the instructions");
        session_.press_key(XK_Return);
        if (!wait_for_client_picture(
                session_, window_, [](const Picture& p) { return p.cell_colour(12, 40) == white; },
                e2e::screen_timeout)) {
            throw std::runtime_error("the board never showed");
        }
    }

    e2e::WindowId window() const { return window_; }

    void escape_ends_with_status_0() {
        session_.press_key(XK_Escape);
        const auto status = session_.wait_for_exit(e2e::screen_timeout);
        ASSERT_TRUE(status) << "the game still runs after Escape";
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "wait status " << *status;
    }

private:
    void wait_for_prompt(int row, const std::string& screen) {
        if (!wait_for_client_picture(
                session_, window_,
                [row](const Picture& p) { return text_end_column(p, 0, 0, row) == 31; },
                e2e::screen_timeout)) {
            throw std::runtime_error(screen + " never showed its prompt");
        }
    }

    e2e::X11Session& session_;
    e2e::WindowId window_ = 0;
};

TEST(FullScreen, AltEnterShowsThePictureOn640By480AndBackInTheWindow) {
    e2e::X11Session session(640, 480);
    e2e::manage_windows(session);
    Game game(session);
    game.go_to_board();
    session.press_key(XK_Right);
    ASSERT_TRUE(wait_for_client_picture(
        session, game.window(), [](const Picture& p) { return p.cell_colour(12, 40) == white; },
        e2e::key_effect_timeout));

    session.press_key(XK_Return, {XK_Alt_L});
    const std::function<bool(const Picture&)> full_screen = [](const Picture& p) {
        return p.width() == 640 && p.height() == 480 && rows_black(p, 0, full_screen_top) &&
               rows_black(p, full_screen_top + picture_height, 480) &&
               cell_shows_only(p, 0, full_screen_top, 12, 40, {white}) &&
               cell_shows_only(p, 0, full_screen_top, 12, 41, {white, dark_grey}) &&
               cell_shows_only(p, 0, full_screen_top, 11, 40, {black});
    };
    ASSERT_TRUE(session.wait_for_picture(session.root_window(), full_screen, e2e::screen_timeout))
        << "the picture never filled the screen 65 lines down";

    // The drawing goes on in full screen.
    session.press_key(XK_r);
    ASSERT_TRUE(session.wait_for_picture(
        session.root_window(),
        [](const Picture& p) {
            return cell_shows_only(p, 0, full_screen_top, 12, 41, {light_red, dark_grey}) &&
                   !cell_shows_only(p, 0, full_screen_top, 12, 41, {dark_grey});
        },
        e2e::key_effect_timeout))
        << "a colour key did nothing in full screen";
    session.press_key(XK_Down);
    ASSERT_TRUE(session.wait_for_picture(
        session.root_window(),
        [](const Picture& p) {
            return cell_shows_only(p, 0, full_screen_top, 12, 41, {light_red}) &&
                   cell_shows_only(p, 0, full_screen_top, 13, 41, {light_red, dark_grey}) &&
                   !cell_shows_only(p, 0, full_screen_top, 13, 41, {dark_grey});
        },
        e2e::key_effect_timeout))
        << "keys did nothing in full screen";

    session.press_key(XK_Return, {XK_Alt_L});
    ASSERT_TRUE(e2e::wait_until(
        [&] {
            const auto geometry = session.client_geometry(game.window());
            return geometry && geometry->width == picture_width &&
                   geometry->height == picture_height;
        },
        e2e::screen_timeout))
        << "the window did not come back to 640 x 350";
    EXPECT_TRUE(wait_for_client_picture(
        session, game.window(),
        [](const Picture& p) {
            return p.cell_colour(12, 40) == white && p.cell_colour(12, 41) == light_red &&
                   p.cell_shows_only(13, 41, {light_red, dark_grey}) &&
                   p.cell_colour(11, 40) == black;
        },
        e2e::screen_timeout))
        << "the window does not show the same picture again";

    game.escape_ends_with_status_0();
}

// On a screen large enough for twice the 640 x 480 display, every pixel becomes a 2 x 2 block:
// on 1300 x 1000 the display stands 10 pixels from the left and 20 from the top, the picture
// 130 lines below that.
TEST(FullScreen, DoublesThePictureOnAScreenTwiceAsLarge) {
    constexpr int left = 10;
    constexpr int top = 20 + 2 * full_screen_top;
    e2e::X11Session session(1300, 1000);
    e2e::manage_windows(session);
    Game game(session);
    game.go_to_board();
    // One key at a time, each seen before the next: a trail of white then light blue.
    const Rgb light_blue{85, 85, 255};
    const std::vector<std::pair<e2e::KeySymbol, std::function<bool(const Picture&)>>> steps{
        {XK_Right, [](const Picture& p) { return p.cell_colour(12, 41) == white; }},
        {XK_b, [&](const Picture& p) { return p.cell_colour(12, 41) == light_blue; }},
        {XK_Down,
         [&](const Picture& p) {
             return p.cell_colour(12, 40) == white && p.cell_colour(12, 41) == light_blue &&
                    p.cell_shows_only(13, 41, {light_blue, dark_grey});
         }},
    };
    for (const auto& [key, shows] : steps) {
        session.press_key(key);
        ASSERT_TRUE(
            wait_for_client_picture(session, game.window(), shows, e2e::key_effect_timeout));
    }
    const auto window = client_picture(session, game.window());
    ASSERT_TRUE(window);

    session.press_key(XK_Return, {XK_Alt_L});
    const auto doubled = [&](const Picture& p) {
        if (p.width() != 1300 || p.height() != 1000 || !rows_black(p, 0, top) ||
            !rows_black(p, top + 2 * picture_height, 1000)) {
            return false;
        }
        for (int y = 0; y < picture_height; ++y) {
            for (int x = 0; x < picture_width; ++x) {
                // The pencil's cell flickers.
                if (y / 14 == 12 && x / 8 == 40) continue;
                const Rgb want = window->at(x, y);
                for (int dy = 0; dy < 2; ++dy) {
                    for (int dx = 0; dx < 2; ++dx) {
                        if (p.at(left + 2 * x + dx, top + 2 * y + dy) != want) return false;
                    }
                }
            }
            for (int x = 0; x < left; ++x) {
                if (p.at(x, top + 2 * y) != black || p.at(1299 - x, top + 2 * y) != black) {
                    return false;
                }
            }
        }
        return true;
    };
    EXPECT_TRUE(session.wait_for_picture(session.root_window(), doubled, e2e::screen_timeout))
        << "the screen does not show the window's picture doubled at (10, 150)";

    game.escape_ends_with_status_0();
}

// On a screen narrower than the picture the full screen shows its middle, cut at both sides:
// on 600 x 400 the 640 x 480 display stands 20 pixels left of the screen and 40 above it, so the
// picture's pixel (x, y) is at (x - 20, y + 25).
TEST(FullScreen, CutsThePictureAtTheSidesOfAScreenNarrowerThanIt) {
    constexpr int width = 600;
    constexpr int height = 400;
    constexpr int shift_x = -20;
    constexpr int shift_y = 25;
    e2e::X11Session session(width, height);
    e2e::manage_windows(session);
    Game game(session);
    // The notice: text from the first column to the last, and nothing that flickers.
    const auto window = client_picture(session, game.window());
    ASSERT_TRUE(window);

    session.press_key(XK_Return, {XK_Alt_L});
    const auto cut = [&](const Picture& p) {
        if (p.width() != width || p.height() != height || !rows_black(p, 0, shift_y) ||
            !rows_black(p, shift_y + picture_height, height)) {
            return false;
        }
        for (int y = 0; y < picture_height; ++y) {
            for (int x = -shift_x; x < width - shift_x; ++x) {
                if (p.at(x + shift_x, y + shift_y) != window->at(x, y)) return false;
            }
        }
        return true;
    };
    EXPECT_TRUE(session.wait_for_picture(session.root_window(), cut, e2e::screen_timeout))
        << "the screen does not show the middle of the picture 25 lines down";
    EXPECT_TRUE(session.program_running());
}

// Whether the screen saver stays off for `period` with no input at all.
bool saver_stays_off(e2e::X11Session& session, e2e::Milliseconds period) {
    return !e2e::wait_until([&] { return session.screen_saver_showing(); }, period);
}

TEST(ScreenSaver, IsHeldOffWhileTheWindowIsOpenAndComesBackAfter) {
    e2e::X11Session session;
    session.set_screen_saver_timeout(1);
    ASSERT_TRUE(e2e::wait_until([&] { return session.screen_saver_showing(); }, 5s))
        << "the server's screen saver does not work without the game";

    Game game(session);
    EXPECT_TRUE(saver_stays_off(session, 3s)) << "the screen saver came on over the game";

    game.go_to_board();
    game.escape_ends_with_status_0();
    EXPECT_EQ(session.screen_saver_timeout(), 1);
    EXPECT_TRUE(e2e::wait_until([&] { return session.screen_saver_showing(); }, 5s))
        << "the screen saver did not come back after the game";
}

TEST(ScreenSaver, StaysOffAfterTheGameWhenItWasOffBefore) {
    e2e::X11Session session;
    session.set_screen_saver_timeout(0);
    Game game(session);
    game.go_to_board();
    session.press_key(XK_Escape);
    ASSERT_TRUE(session.wait_for_exit(e2e::screen_timeout));
    EXPECT_EQ(session.screen_saver_timeout(), 0);
    EXPECT_TRUE(saver_stays_off(session, 2s));
}

// The samples the disk audio driver wrote: signed 16-bit, one channel, 44100 per second.
std::vector<std::int16_t> read_samples(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::int16_t> samples;
    std::int16_t sample = 0;
    while (in.read(reinterpret_cast<char*>(&sample), sizeof sample)) samples.push_back(sample);
    return samples;
}

TEST(Beep, DeleteWithNothingToDeleteSoundsOneThousandHertzForAQuarterSecond) {
    e2e::X11Session session;
    const auto sound_file = session.work_directory() / "beep.raw";
    Game game(session, {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + sound_file.string()});
    session.press_key(XK_Delete);
    // The beep must not hold up the prompt: a character typed next shows at once.
    session.press_key(XK_a);
    ASSERT_TRUE(session.wait_for_picture(
        game.window(), [](const Picture& p) { return text_end_column(p, 0, 0, 22) == 32; },
        e2e::key_effect_timeout))
        << "the prompt did not echo a key typed after the beep";
    // The disk driver writes in real time: give the tone time to be written whole.
    std::this_thread::sleep_for(800ms);
    session.press_key(XK_Escape);
    game.go_to_board();
    session.press_key(XK_Escape);
    ASSERT_TRUE(session.wait_for_exit(e2e::screen_timeout));

    const auto samples = read_samples(sound_file);
    const auto first = std::find_if(samples.begin(), samples.end(), [](auto s) { return s != 0; });
    ASSERT_NE(first, samples.end()) << "no sound was written";
    const auto last =
        std::find_if(samples.rbegin(), samples.rend(), [](auto s) { return s != 0; }).base();
    const double seconds = static_cast<double>(last - first) / 44100;
    EXPECT_NEAR(seconds, 0.250, 0.025);
    int sign_changes = 0;
    for (auto sample = first + 1; sample != last; ++sample) {
        if ((*sample < 0) != (*(sample - 1) < 0)) ++sign_changes;
    }
    EXPECT_NEAR(sign_changes / 2.0 / seconds, 1000.0, 20.0);
    EXPECT_EQ(session.captured_stdout(), "");
    EXPECT_EQ(session.captured_stderr(), "");
}

TEST(Beep, WithNoSoundDeviceIsSilentlySkipped) {
    e2e::X11Session session;
    Game game(session, {"SDL_AUDIODRIVER=alsa", "ALSA_CONFIG_PATH=/nonexistent"});
    for (int i = 0; i < 3; ++i) session.press_key(XK_Delete);
    session.press_key(XK_b);
    ASSERT_TRUE(session.wait_for_picture(
        game.window(), [](const Picture& p) { return text_end_column(p, 0, 0, 22) == 32; },
        e2e::key_effect_timeout))
        << "the prompt did not echo a key typed after the beeps";
    session.press_key(XK_Escape);
    game.go_to_board();
    game.escape_ends_with_status_0();
    EXPECT_EQ(session.captured_stdout(), "");
    EXPECT_EQ(session.captured_stderr(), "");
}

}  // namespace
