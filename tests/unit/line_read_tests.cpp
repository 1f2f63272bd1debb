// The facility's line read on the test's own thread, with the keys queued before it starts:
// where the entry goes, what is stored, what stays queued, and its pace.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <initializer_list>
#include <mutex>
#include <span>
#include <string>
#include <thread>

#include "screen/facility.h"
#include "screen/model/key_string.h"
#include "screen/screen.h"
#include "tests/support/screen_text.h"

namespace {

const std::string enter = keys::character(keys::enter);
const std::string del = keys::extended(keys::del);
const std::string left = keys::extended(keys::left);

std::atomic<int> beeps{0};

class CountingBackend final : public screen::Backend {
public:
    void beep() override { beeps.fetch_add(1); }
    void close() override {}
};

std::unique_ptr<screen::Backend> open_counting() {
    return std::make_unique<CountingBackend>();
}

class LineRead : public testing::Test {
protected:
    void SetUp() override {
        beeps = 0;
        screen::set_backend_opener(open_counting);
        open_screen();
    }
    void queue(std::initializer_list<std::string> keys) {
        screen::queue_keys(std::span(keys.begin(), keys.end()));
    }
    void queue_text(const std::string& text) {
        for (char c : text) queue({std::string(1, c)});
    }
    TextScreen shown() {
        auto& f = screen::facility();
        std::lock_guard guard(f.lock);
        return f.text;
    }
    int keys_waiting() { return screen::facility().keys.size(); }
};

TEST_F(LineRead, StoresTheItemAndLeavesTheKeysAfterEnterQueued) {
    print_text("? ");
    queue_text(" \"a,b\" c");
    queue({enter, "x", left});
    std::string target = "old";
    read_line(target);
    EXPECT_EQ(target, "a,b");
    EXPECT_EQ(keys_waiting(), 2);
    const TextScreen screen = shown();
    EXPECT_TRUE(screen_shows(screen, {"?  \"a,b\" c"}));
    EXPECT_EQ(screen.row(), 2);
    EXPECT_EQ(screen.column(), 1);
}

TEST_F(LineRead, CarriesOutAMoveHeldBackByTheLastCellFirst) {
    move_to(25, 50);
    print_text(std::string(31, '-'));
    queue({"a", "b", enter});
    std::string target;
    read_line(target);
    EXPECT_EQ(target, "ab");
    // The held move scrolled once and the entry went to column 1; its line end scrolled again.
    std::vector<std::string> rows(23);
    rows.push_back("ab");
    rows[22] = std::string(49, ' ') + std::string(31, '-');
    EXPECT_TRUE(screen_shows(shown(), rows));
}

TEST_F(LineRead, BeepsForDeleteWithNothingUnderThePosition) {
    queue({del, "a", del, left, del, enter});
    std::string target;
    read_line(target);
    EXPECT_EQ(beeps, 2);
    EXPECT_EQ(target, "");
}

TEST_F(LineRead, TakesOneKeyEvery25Milliseconds) {
    queue({"a", "b", "c", enter});
    std::string target;
    const auto started = std::chrono::steady_clock::now();
    read_line(target);
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(75));
    EXPECT_EQ(target, "abc");
}

// What the screen's focus is while the line read waits: the entry position, also after keys that
// move it without changing the entry; after Enter, the text position after the line end.
TEST_F(LineRead, KeepsTheFocusOnTheEntryPositionWhileEditing) {
    move_to(22, 1);
    print_text(std::string(31, '-'));
    queue({"a", "b", "c", left, left});
    std::string target;
    std::thread reading([&] { read_line(target); });
    // Each key is taken and acted on under the lock, so an empty queue means all five acted.
    const auto focus_when_all_taken = [&] {
        auto& f = screen::facility();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            {
                std::lock_guard guard(f.lock);
                if (f.keys.size() == 0) return f.text.focus();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return CellPosition{0, 0};
    };
    const CellPosition on_b = focus_when_all_taken();
    EXPECT_EQ(on_b.row, 22);
    EXPECT_EQ(on_b.column, 33);
    queue({enter});
    reading.join();
    EXPECT_EQ(target, "abc");
    EXPECT_EQ(shown().focus(), (CellPosition{23, 1}));
}

}  // namespace
