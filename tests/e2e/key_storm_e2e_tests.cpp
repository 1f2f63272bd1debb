// A storm of random key events through XTEST at full speed on the game's window in a private X
// server: every key the game knows and many it ignores, with Shift, Ctrl and Alt held at random,
// held keys repeating, close requests, focus changes and full-screen switches, over the notice,
// the instructions and the board. Afterwards the game still ends at once with Escape, has not grown
// in memory and has printed nothing.
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/x11_session.h"

namespace {

using e2e::KeySymbol;
using e2e::Milliseconds;
using e2e::Picture;
using e2e::Rgb;
using Clock = std::chrono::steady_clock;

constexpr Rgb black{0, 0, 0};
constexpr Rgb dark_grey{85, 85, 85};

// The storm comes in parts of this many events: one over the notice, the instructions and the
// board, then several on the board.
constexpr int part_events = 10'000;
constexpr int board_parts = 3;
static_assert(board_parts >= 3, "one part to fill the queues, two to judge the growth over");
constexpr std::uint32_t storm_seed = 7;  // fixed, so that a failing storm can be sent again
constexpr int events_between_syncs = 50;
// A held key repeats after 25 ms, every 10 ms, for as long as it is held.
constexpr Milliseconds repeat_delay{25};
constexpr Milliseconds repeat_interval{10};
constexpr int shortest_hold_ms = 30;
constexpr int longest_hold_ms = 120;

// Long enough for the game to be done with the keys the storm left behind: it takes them or
// drops them, but the window may still be switching to or from the full screen, which takes a
// tenth of a second with no window manager to answer.
constexpr Milliseconds settle_time{1'500};
constexpr Milliseconds board_look_time{1'500};
constexpr int board_attempts = 8;
constexpr Milliseconds exit_time_limit{1'000};
// The queues a storm fills (the X library's, SDL's) keep their largest size to be used again,
// so resident memory can rise once, after a part that piled up more keys than any before it; a
// leak makes it rise after every part. So the growth is judged over the last two parts, after
// one that filled the queues, and the smaller of the two must stay under the limit.
constexpr long memory_growth_limit_kb = 1'024;
constexpr int memory_readings = 5;
constexpr Milliseconds reading_interval{200};

// Under a sanitizer the allocator holds freed memory back on purpose, so resident memory tells
// nothing about growth there.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif

// Glibc's allocator otherwise raises its thresholds for giving memory back as large blocks are
// freed, and resident memory can stay several MB up without any leak.
const std::string fixed_allocator_thresholds =
    "GLIBC_TUNABLES=glibc.malloc.mmap_threshold=131072:glibc.malloc.trim_threshold=131072";

// The keys of the storm, Escape left out: it would end the game.
std::vector<KeySymbol> storm_keys() {
    std::vector<KeySymbol> keys;
    auto add_range = [&](KeySymbol first, KeySymbol last) {
        for (KeySymbol key = first; key <= last; ++key) keys.push_back(key);
    };
    add_range(XK_a, XK_z);
    add_range(XK_0, XK_9);
    add_range(XK_F1, XK_F12);
    add_range(XK_KP_0, XK_KP_9);
    keys.insert(keys.end(), {XK_space,      XK_Return, XK_BackSpace,   XK_Tab,         XK_comma,
                             XK_period,     XK_minus,  XK_apostrophe,  XK_semicolon,   XK_slash,
                             XK_Up,         XK_Down,   XK_Left,        XK_Right,       XK_Home,
                             XK_End,        XK_Prior,  XK_Next,        XK_Insert,      XK_Delete,
                             XK_KP_Decimal, XK_KP_Add, XK_KP_Subtract, XK_KP_Multiply, XK_KP_Divide,
                             XK_KP_Enter,   XK_Print,  XK_Pause,       XK_Menu});
    return keys;
}

// Lock keys, pressed with no modifier: Shift+Num Lock may switch the pointer keys on.
const KeySymbol lock_keys[] = {XK_Num_Lock, XK_Caps_Lock};
const KeySymbol modifiers[] = {XK_Shift_L,   XK_Shift_R, XK_Control_L,
                               XK_Control_R, XK_Alt_L,   XK_Alt_R};

// Sends random events, each a key pressed and released with random modifiers held around it
// (now and then held long enough to repeat), a lock key, a close request, Alt+Enter, or the focus
// taken away and given back.
class Storm {
public:
    Storm(e2e::X11Session& session, e2e::WindowId window)
        : session_(session), window_(window), keys_(storm_keys()), random_(storm_seed) {}

    void send(int count) {
        for (int i = 0; i < count; ++i) {
            send_one();
            if (++sent_ % events_between_syncs == 0) session_.sync();
        }
        session_.sync();
    }

    int sent() const { return sent_; }
    int key_events() const { return key_events_; }
    int held_keys() const { return held_keys_; }
    int close_requests() const { return close_requests_; }
    int focus_changes() const { return focus_changes_; }

private:
    void send_one() {
        const int kind = chance(1'000);
        if (kind < 5) {
            session_.send_close_request(window_);
            ++close_requests_;
        } else if (kind < 10) {
            stroke(XK_Return, {XK_Alt_L}, 0);
        } else if (kind < 13) {
            // As a click on another window and back would, with no window manager.
            session_.focus_window(session_.root_window());
            session_.focus_window(window_);
            ++focus_changes_;
        } else if (kind < 23) {
            stroke(lock_keys[chance(std::size(lock_keys))], {}, 0);
        } else {
            std::vector<KeySymbol> held;
            for (const KeySymbol modifier : modifiers) {
                if (chance(10) == 0) held.push_back(modifier);
            }
            const bool long_press = chance(250) == 0;
            const int hold_ms =
                long_press ? shortest_hold_ms + chance(longest_hold_ms - shortest_hold_ms) : 0;
            stroke(keys_[chance(keys_.size())], held, hold_ms);
        }
    }

    void stroke(KeySymbol key, const std::vector<KeySymbol>& held, int hold_ms) {
        for (const KeySymbol modifier : held) press(modifier, true);
        press(key, true);
        if (hold_ms > 0) {
            session_.sync();
            std::this_thread::sleep_for(Milliseconds(hold_ms));
            ++held_keys_;
        }
        press(key, false);
        for (auto modifier = held.rbegin(); modifier != held.rend(); ++modifier) {
            press(*modifier, false);
        }
    }

    void press(KeySymbol key, bool down) {
        session_.send_key_event(key, down);
        ++key_events_;
    }

    int chance(std::size_t outcomes) {
        return static_cast<int>(
            std::uniform_int_distribution<std::size_t>(0, outcomes - 1)(random_));
    }

    e2e::X11Session& session_;
    e2e::WindowId window_;
    std::vector<KeySymbol> keys_;
    std::mt19937 random_;
    int sent_ = 0;
    int key_events_ = 0;
    int held_keys_ = 0;
    int close_requests_ = 0;
    int focus_changes_ = 0;
};

// The last column of the row holding anything but black, 0 for an empty row.
int text_end_column(const Picture& picture, int row) {
    for (int column = 80; column >= 1; --column) {
        if (picture.cell_colour(row, column) != black) return column;
    }
    return 0;
}

// The notice: its first row ends at column 59, its prompt on row 22 at column 31.
bool shows_notice(const Picture& picture) {
    return text_end_column(picture, 1) == 59 && text_end_column(picture, 22) == 31;
}

// The board just erased, in the window: black but for the pencil's cell, caught dark grey in its
// flicker. The screens before the board are white on black and never show dark grey.
bool shows_erased_board(const Picture& picture) {
    if (picture.width() != 640 || picture.height() != 350) return false;
    int pencils = 0;
    for (int row = 1; row <= 25; ++row) {
        for (int column = 1; column <= 80; ++column) {
            const std::optional<Rgb> colour = picture.cell_colour(row, column);
            if (colour == black) continue;
            if (colour != dark_grey) return false;
            ++pencils;
        }
    }
    return pencils == 1;
}

long resident_kb(int pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
}

long elapsed_ms(Clock::time_point since) {
    return std::chrono::duration_cast<Milliseconds>(Clock::now() - since).count();
}

class KeyStorm : public ::testing::Test {
protected:
    void SetUp() override {
        session_.start_program(DESSIN_BINARY, {fixed_allocator_thresholds});
        window_ = session_.find_window("dessin");
        ASSERT_NE(window_, 0u) << "no window titled \"dessin\" within the time allowed";
        ASSERT_TRUE(e2e::wait_until([this] { return session_.focused_window() == window_; },
                                    e2e::screen_timeout))
            << "the window never got the keyboard focus";
        ASSERT_TRUE(session_.wait_for_picture(window_, shows_notice, e2e::screen_timeout))
            << "the notice never showed";
        session_.set_auto_repeat(repeat_delay, repeat_interval);
    }

    bool look_for_erased_board() {
        session_.press_key(XK_Delete);
        return session_.wait_for_picture(window_, shows_erased_board, board_look_time);
    }

    // Brings the game to the board, in the window, at rest. Nobody knows where the storm left
    // it: at either screen or on the board, in the window or in full screen (which, with no
    // window manager, only moves the picture within the window). So: Delete, and the erased
    // board shows if the game is on it in the window; else Alt+Enter and Delete again; else
    // Alt+Enter back, and Return to pass the screen the game waits at.
    bool reach_board() {
        for (int attempt = 0; attempt < board_attempts; ++attempt) {
            std::this_thread::sleep_for(settle_time);
            if (look_for_erased_board()) return true;
            session_.press_key(XK_Return, {XK_Alt_L});
            std::this_thread::sleep_for(settle_time);
            if (look_for_erased_board()) return true;
            session_.press_key(XK_Return, {XK_Alt_L});
            session_.press_key(XK_Return);
        }
        return false;
    }

    // The lowest of a few readings of the game's resident memory, at rest on the board.
    long resident_kb_at_rest() {
        long lowest = -1;
        for (int i = 0; i < memory_readings; ++i) {
            std::this_thread::sleep_for(reading_interval);
            const long reading = resident_kb(session_.program_pid());
            if (lowest < 0 || reading < lowest) lowest = reading;
        }
        return lowest;
    }

    e2e::X11Session session_;
    e2e::WindowId window_ = 0;
};

TEST_F(KeyStorm, LeavesTheGameEndingWithEscapeSilentAndNoBigger) {
    Storm storm(session_, window_);
    const auto started = Clock::now();

    // The first part starts at the notice; a Return after each third of it, once the game is
    // done with what came before, makes sure the storm goes on over the instructions and then
    // over the board.
    for (int third = 0; third < 3; ++third) {
        storm.send(third < 2 ? part_events / 3 : part_events - 2 * (part_events / 3));
        ASSERT_TRUE(session_.program_running()) << "the game ended during the storm";
        if (third < 2) {
            std::this_thread::sleep_for(settle_time);
            session_.press_key(XK_Return);
        }
    }
    std::vector<long> part_ms{elapsed_ms(started)};
    ASSERT_TRUE(reach_board()) << "the board never showed after the first part";
    std::vector<long> rest_ms{elapsed_ms(started) - part_ms.back()};
    std::vector<long> resident_kb{resident_kb_at_rest()};

    for (int part = 0; part < board_parts; ++part) {
        const auto part_started = Clock::now();
        storm.send(part_events);
        ASSERT_TRUE(session_.program_running()) << "the game ended during the storm";
        part_ms.push_back(elapsed_ms(part_started));
        ASSERT_TRUE(reach_board()) << "the board never showed after part " << part + 2;
        rest_ms.push_back(elapsed_ms(part_started) - part_ms.back());
        resident_kb.push_back(resident_kb_at_rest());
    }

    session_.press_key(XK_Escape);
    const auto escape_pressed = Clock::now();
    const std::optional<int> status = session_.wait_for_exit(e2e::screen_timeout);
    const long exit_ms = elapsed_ms(escape_pressed);
    const auto listed = [](const std::vector<long>& values) {
        std::string text;
        for (const long value : values) text += (text.empty() ? "" : ", ") + std::to_string(value);
        return text;
    };
    std::cout << storm.sent() << " storm events: " << storm.key_events() << " XTEST key events, "
              << storm.held_keys() << " keys held to repeat, " << storm.close_requests()
              << " close requests, " << storm.focus_changes() << " focus changes; parts sent in "
              << listed(part_ms) << " ms, the board reached " << listed(rest_ms)
              << " ms after each; resident memory after each " << listed(resident_kb)
              << " kB; ended " << exit_ms << " ms after Escape\n";

    ASSERT_TRUE(status.has_value()) << "the game did not end after Escape";
    ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    EXPECT_LE(exit_ms, exit_time_limit.count()) << "the game took too long to end";
    if (!sanitized) {
        EXPECT_GT(resident_kb.front(), 0);
        const std::size_t last = resident_kb.size() - 1;
        const long smaller_growth = std::min(resident_kb[last] - resident_kb[last - 1],
                                             resident_kb[last - 1] - resident_kb[last - 2]);
        EXPECT_LT(smaller_growth, memory_growth_limit_kb)
            << "resident memory grew over each of the last two parts of the storm";
    }
    EXPECT_EQ(session_.captured_stdout(), "");
    EXPECT_EQ(session_.captured_stderr(), "");
}

}  // namespace
