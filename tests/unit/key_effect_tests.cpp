// The wait a backend makes after giving keys, so that a pass at once shows what they did: it
// ends once the program has acted on them, and gives up within a few milliseconds when no
// program reads keys.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "screen/facility.h"
#include "screen/screen.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Far longer than the program takes, even on a busy machine.
constexpr auto program_may_be_kept_off = 10s;

class SilentBackend final : public screen::Backend {
public:
    void beep() override {}
    void close() override {}
};

std::unique_ptr<screen::Backend> open_silent() {
    return std::make_unique<SilentBackend>();
}

void give(const std::string& key) {
    const std::vector<std::string> keys{key};
    screen::queue_keys(keys);
}

class KeyEffect : public testing::Test {
protected:
    void SetUp() override {
        screen::set_backend_opener(open_silent);
        open_screen();
        screen::take_picture_changes(shown_);
    }
    void TearDown() override {
        stop_ = true;
        if (program_.joinable()) program_.join();
    }

    TextScreen::Picture shown_{};
    std::atomic<bool> stop_{false};
    std::thread program_;
};

// A drawing loop that, like the game's, reads keys without pause and draws what each asks,
// here only some time after reading it: a pass made as soon as the key has left the queue
// would miss the drawing. The wait is given long enough to end only once the program acted.
TEST_F(KeyEffect, WaitEndsOnceTheDrawingLoopHasDrawnWhatTheKeyAsked) {
    program_ = std::thread([this] {
        while (!stop_) {
            const std::string key = read_key();
            if (key.empty()) continue;
            std::this_thread::sleep_for(300us);
            print_text(key);
        }
    });
    TextScreen drawn;
    for (const char* key : {"a", "b", "c"}) {
        SCOPED_TRACE(key);
        give(key);
        ASSERT_TRUE(screen::wait_for_keys_handled(program_may_be_kept_off));
        drawn.print(key);
        screen::take_picture_changes(shown_);
        EXPECT_TRUE(shown_ == drawn.picture()) << "the pass does not show the key's letter";
    }
}

TEST_F(KeyEffect, WaitGivesUpWhenNoProgramReadsKeys) {
    give("a");
    const auto started = Clock::now();
    EXPECT_FALSE(screen::wait_for_keys_handled());
    EXPECT_LT(Clock::now() - started, screen::key_effect_wait + 100ms);
    EXPECT_EQ(read_key(), "a");
}

}  // namespace
