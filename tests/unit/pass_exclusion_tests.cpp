// A pass and the keys of a backend beside an operation that is stopped half done: the pass gets
// the picture as it was before the operation or after it, never between, and neither the pass
// nor the keys wait for the operation to go on. And the wait a backend makes after giving keys,
// so that a pass at once shows what they did.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "screen/address_wait.h"
#include "screen/facility.h"
#include "screen/pass_rhythm.h"
#include "screen/screen.h"

namespace {

using namespace std::chrono_literals;

// Longer than any pass may take; only a pass or push that waits for the stopped operation
// comes near it.
constexpr auto hang = 10s;
// Far longer than the program takes to act on a key, even on a busy machine.
constexpr auto program_may_be_kept_off = 10s;

class SilentBackend final : public screen::Backend {
public:
    void beep() override {}
    void close() override {}
};

std::unique_ptr<screen::Backend> open_silent() {
    return std::make_unique<SilentBackend>();
}

// Where the print stops: after how many of its characters, and whether it has stopped there.
// The flags are words the facility's own address wait sleeps on, since the standard library's
// wait can miss a wake-up on Windows.
std::atomic<int> steps_left{0};
std::atomic<std::uint32_t> stopped{0};
std::atomic<std::uint32_t> go_on{0};

void set_flag(std::atomic<std::uint32_t>& flag) {
    flag = 1;
    wake_all_waiters(flag);
}

void wait_for_flag(const std::atomic<std::uint32_t>& flag) {
    while (flag.load() == 0) wait_for_change(flag, 0);
}

void stop_at_the_chosen_step() {
    if (--steps_left != 0) return;
    set_flag(stopped);
    wait_for_flag(go_on);
}

// Runs one print_text on a thread of its own, as the program's, and stops it after `printed`
// characters until resume().
class StoppedPrint {
public:
    StoppedPrint(int row, int column, std::string text, int printed) {
        steps_left = printed;
        stopped = 0;
        go_on = 0;
        screen::facility().print_step = stop_at_the_chosen_step;
        program_ = std::thread([=] {
            move_to(row, column);
            print_text(text);
        });
        wait_for_flag(stopped);
    }
    ~StoppedPrint() {
        resume();
        screen::facility().print_step = nullptr;
    }
    void resume() {
        set_flag(go_on);
        if (program_.joinable()) program_.join();
    }

private:
    std::thread program_;
};

// Runs `call` on another thread; false when it has not returned within `hang`, in which case
// the print is resumed so that it can.
template <typename Call>
bool returns_without_waiting(StoppedPrint& print, Call call) {
    auto done = std::async(std::launch::async, call);
    if (done.wait_for(hang) == std::future_status::ready) return true;
    print.resume();
    return false;
}

class PassExclusion : public testing::Test {
protected:
    void SetUp() override {
        screen::set_backend_opener(open_silent);
        open_screen();
        // The window's copy starts as the picture is, as after any pass.
        screen::take_picture_changes(shown_);
    }

    TextScreen::Picture shown_{};
};

struct HalfDonePrint {
    const char* name;
    int row;
    int column;
    std::string text;
    int printed_when_stopped;
};

void PrintTo(const HalfDonePrint& print, std::ostream* out) {
    *out << print.name;
}

class PassDuringAPrint : public PassExclusion, public testing::WithParamInterface<HalfDonePrint> {};

TEST_P(PassDuringAPrint, ShowsThePictureBeforeItThenAllOfIt) {
    const HalfDonePrint& p = GetParam();
    print_text("x");  // something of the picture before, at row 1, column 1
    screen::take_picture_changes(shown_);
    const TextScreen::Picture before = shown_;
    TextScreen after_model;
    after_model.print("x");
    after_model.move_to(p.row, p.column);
    after_model.print(p.text);

    StoppedPrint print(p.row, p.column, p.text, p.printed_when_stopped);
    screen::PictureChanges during;
    ASSERT_TRUE(returns_without_waiting(print, [&] {
        during = screen::take_picture_changes(shown_);
    })) << "the pass waited for the operation";
    EXPECT_TRUE(during.rows.empty());
    EXPECT_TRUE(shown_ == before) << "the pass showed part of the print";

    print.resume();
    const screen::PictureChanges after = screen::take_picture_changes(shown_);
    EXPECT_FALSE(after.rows.empty());
    EXPECT_TRUE(shown_ == after_model.picture()) << "the pass after it lost some of the print";
}

INSTANTIATE_TEST_SUITE_P(Prints, PassDuringAPrint,
                         testing::Values(HalfDonePrint{"FirstOfTwoCharacters", 5, 10, "AB", 1},
                                         HalfDonePrint{"RowEndedNextRowNotBegun", 1, 79, "ABCD", 2},
                                         HalfDonePrint{"NextRowBegun", 1, 79, "ABCD", 3},
                                         HalfDonePrint{"LastCellBeforeScrolling", 25, 79, "ABC",
                                                       2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PassExclusion, KeysQueuedWhileTheProgramIsStoppedKeepTheNewestFifteenInOrder) {
    StoppedPrint print(3, 1, "ABC", 1);
    std::vector<std::string> typed;
    for (char c = 'a'; c < 'a' + 20; ++c) typed.emplace_back(1, c);
    ASSERT_TRUE(returns_without_waiting(print, [&] {
        for (std::size_t i = 0; i < typed.size(); i += 4) {
            screen::queue_keys(std::span(typed).subspan(i, 4));
        }
    })) << "queuing keys waited for the program";
    print.resume();

    for (char c = 'a' + 5; c < 'a' + 20; ++c) EXPECT_EQ(read_key(), std::string(1, c));
    EXPECT_EQ(read_key(), "");
}

TEST_F(PassExclusion, OpenScreenDropsTheKeysQueuedBefore) {
    const std::vector<std::string> typed{"a", "b"};
    screen::queue_keys(typed);
    open_screen();
    EXPECT_EQ(read_key(), "");
}

void give(const std::string& key) {
    const std::vector<std::string> keys{key};
    screen::queue_keys(keys);
}

// A drawing loop that, like the game's, reads a key, reads again to drop what came behind it,
// then draws and reads again; here it draws only some time after the second read: a pass made
// as soon as the key has left the queue, or after the next read, would miss the drawing. The
// wait is given long enough to end only once the program has acted.
TEST_F(PassExclusion, WaitForKeysEndsOnceTheDrawingLoopHasDrawnWhatTheyAsked) {
    std::atomic<bool> stop{false};
    std::thread program([&] {
        while (!stop) {
            const std::string key = read_key();
            if (key.empty()) continue;
            read_key();
            std::this_thread::sleep_for(300us);
            print_text(key);
        }
    });
    TextScreen drawn;
    for (const char* key : {"a", "b", "c"}) {
        SCOPED_TRACE(key);
        auto followed = screen::follow_keys();
        give(key);
        const bool handled = screen::wait_for_keys_handled(followed, program_may_be_kept_off);
        EXPECT_TRUE(handled);
        if (!handled) break;
        drawn.print(key);
        screen::take_picture_changes(shown_);
        EXPECT_TRUE(shown_ == drawn.picture()) << "the pass does not show the key's letter";
    }
    stop = true;
    program.join();
}

// The same steps taken one at a time by the test itself: the keys count as handled only after
// the read that follows the drawing.
TEST_F(PassExclusion, KeysCountAsHandledOnlyAfterTheReadThatFollowsTheDrawing) {
    auto followed = screen::follow_keys();
    give("a");
    const std::vector<std::pair<const char*, void (*)()>> steps{
        {"the key is read", [] { read_key(); }},
        {"what came behind it is dropped", [] { read_key(); }},
        {"the pencil is drawn", [] { print_text("a"); }},
    };
    EXPECT_FALSE(screen::keys_handled(followed)) << "before anything";
    for (const auto& [step, take] : steps) {
        take();
        EXPECT_FALSE(screen::keys_handled(followed)) << "after " << step;
    }
    read_key();
    EXPECT_TRUE(screen::keys_handled(followed)) << "after the next read";
}

// The page's thread, which may not sleep, waits on the word asynchronously: while a thread
// watches it, each look of the program for a key changes it; once none watches, looks leave it
// as it is.
TEST_F(PassExclusion, WhileWatchedEachLookForAKeyChangesTheKeyLookWord) {
    const auto& word = screen::key_look_word();
    const std::uint32_t seen = screen::watch_key_looks();
    EXPECT_EQ(word.load(), seen);
    read_key();
    const std::uint32_t after_look = word.load();
    EXPECT_NE(after_look, seen) << "a look while watched";
    screen::unwatch_key_looks();
    read_key();
    EXPECT_EQ(word.load(), after_look) << "a look once no longer watched";
}

TEST_F(PassExclusion, WaitForKeysGivesUpWhenNoProgramReadsThem) {
    auto followed = screen::follow_keys();
    give("a");
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(screen::wait_for_keys_handled(followed));
    EXPECT_LT(std::chrono::steady_clock::now() - started, screen::key_effect_wait + 100ms);
    EXPECT_EQ(read_key(), "a");
}

// A drawing loop kept off the processor for longer than a backend waits after giving it a key:
// the backend looks again every millisecond, and one pass off the beat for each key shows its
// effect soon after the loop draws it, instead of the next pass on the beat.
TEST_F(PassExclusion, KeysActedOnLateAreShownByAPassOffTheBeat) {
    const std::string letters = "bcd";
    std::atomic<bool> stop{false};
    std::atomic<bool> stop_passes{false};
    std::thread program([&] {
        while (!stop) {
            const std::string key = read_key();
            if (key.empty()) continue;
            std::this_thread::sleep_for(screen::key_effect_wait * 2);
            move_to(1, 1);
            print_text(key);
        }
    });
    // The picture each letter makes on its own, drawn once.
    std::vector<TextScreen::Picture> drawn;
    for (std::size_t i = 0; i < letters.size(); ++i) {
        TextScreen screen;
        screen.print(letters.substr(i, 1));
        drawn.push_back(screen.picture());
    }
    std::atomic<int> passes{0};
    std::atomic<int> shown_letter{-1};
    std::thread backend([&] {
        screen::run_passes(
            stop_passes,
            [&] {
                ++passes;
                screen::take_picture_changes(shown_);
                for (std::size_t i = 0; i < letters.size(); ++i) {
                    if (std::equal(shown_.begin(), shown_.begin() + screen_width * cell_height,
                                   drawn[i].begin())) {
                        shown_letter = static_cast<int>(i);
                    }
                }
            },
            [](std::chrono::steady_clock::time_point until) {
                const auto batches = screen::key_batches_queued();
                while (std::chrono::steady_clock::now() < until &&
                       screen::key_batches_queued() == batches) {
                    std::this_thread::sleep_for(100us);
                }
            });
    });

    // Passes counted while the beat's are recorded; an edge's pass, if any, counts as a beat.
    screen::pass_log().start();
    const int passes_before = passes;
    for (std::size_t i = 0; i < letters.size(); ++i) {
        give(letters.substr(i, 1));
        const auto deadline = std::chrono::steady_clock::now() + program_may_be_kept_off;
        while (shown_letter != static_cast<int>(i) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(1ms);
        }
        EXPECT_EQ(shown_letter, static_cast<int>(i)) << "no pass showed the key's letter";
    }
    const int passes_meanwhile = passes - passes_before;
    const int off_beat = passes_meanwhile - static_cast<int>(screen::pass_log().stop().size());
    stop_passes = true;
    backend.join();
    stop = true;
    program.join();
    EXPECT_GE(off_beat, 1) << "every pass came on the beat";
    EXPECT_LE(off_beat, 2 * static_cast<int>(letters.size()))
        << "passes off the beat came whether or not the program had acted";
}

}  // namespace
