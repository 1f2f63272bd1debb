/*
 * Tests for the key queue. It hands out keys oldest first and gives an empty string when none
 * wait. It holds fifteen keys and drops the oldest to make room, whether keys come one by one or
 * in a batch, where only the newest fifteen are kept in order. It keeps multi-byte keys whole,
 * zero bytes included, and refuses strings that are no key. A pusher thread and a reader thread
 * used together must leave the reader with each key at most once and in the order pushed.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "screen/model/key_queue.h"

TEST(KeyQueue, GivesKeysOldestFirstAndEmptyWhenNoneWait) {
    KeyQueue queue;
    EXPECT_EQ(queue.pop(), "");
    queue.push("a");
    queue.push("\xff\x48");
    EXPECT_EQ(queue.pop(), "a");
    EXPECT_EQ(queue.pop(), "\xff\x48");
    EXPECT_EQ(queue.pop(), "");
}

TEST(KeyQueue, ASixteenthKeyDropsTheOldest) {
    KeyQueue queue;
    // Sixteen pushes of 'A' to 'P' leave fifteen: 'A' is dropped, so the pops give 'B' to 'P'.
    for (int i = 0; i < 16; ++i) queue.push(std::string(1, static_cast<char>('A' + i)));
    EXPECT_EQ(queue.size(), 15);
    for (int i = 1; i < 16; ++i) EXPECT_EQ(queue.pop(), std::string(1, static_cast<char>('A' + i)));
    EXPECT_TRUE(queue.empty());
}

TEST(KeyQueue, KeepsOrderAcrossTheRingsWrapAround) {
    KeyQueue queue;
    int next_pushed = 0;
    int next_popped = 0;
    // Each round pushes three and pops two, so the queue grows by one per round until it is full
    // and then drops a key on each further push. The values run 1 to 200, so no two held keys
    // share a value.
    for (int round = 0; round < 40; ++round) {
        for (int i = 0; i < 3; ++i) {
            queue.push(std::string(1, static_cast<char>(next_pushed++ % 200 + 1)));
            // Follows the queue's dropping: once more keys are outstanding than capacity allows,
            // the oldest expected key is skipped.
            if (next_pushed - next_popped > KeyQueue::capacity) ++next_popped;
        }
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(queue.pop(), std::string(1, static_cast<char>(next_popped++ % 200 + 1)));
        }
    }
}

TEST(KeyQueue, KeepsZeroBytesAndIgnoresStringsThatAreNoKey) {
    KeyQueue queue;
    // The length is given explicitly so that the zero byte stays in the key; the empty and
    // three-byte strings are refused, leaving one key.
    queue.push(std::string("\xff\0", 2));
    queue.push("");
    queue.push("abc");
    EXPECT_EQ(queue.size(), 1);
    EXPECT_EQ(queue.pop(), std::string("\xff\0", 2));
}

struct Batch {
    const char* name;
    int waiting;  // keys 'a', 'b', ... queued one by one before
    int batch;    // keys 'A', 'B', ... queued at once
    std::string expected;
};

void PrintTo(const Batch& batch, std::ostream* out) {
    *out << batch.name;
}

class KeyBatch : public testing::TestWithParam<Batch> {};

TEST_P(KeyBatch, KeepsTheNewestFifteenInOrder) {
    const Batch& b = GetParam();
    KeyQueue queue;
    // For "DroppingSomeWaiting", 13 waiting plus a batch of 4 makes 17, so 'a' and 'b' are
    // dropped, leaving c to m and then A to D; a batch of 20 keeps only its last fifteen, F to T.
    for (int i = 0; i < b.waiting; ++i) queue.push(std::string(1, static_cast<char>('a' + i)));
    std::vector<std::string> batch;
    for (int i = 0; i < b.batch; ++i) batch.emplace_back(1, static_cast<char>('A' + i));
    queue.push(batch);
    std::string popped;
    // Pops until the empty string shows that no key is left.
    for (std::string key = queue.pop(); !key.empty(); key = queue.pop()) popped += key;
    EXPECT_EQ(popped, b.expected);
}

INSTANTIATE_TEST_SUITE_P(Batches, KeyBatch,
                         testing::Values(Batch{"IntoAnEmptyQueue", 0, 3, "ABC"},
                                         Batch{"FillingItExactly", 12, 3, "abcdefghijklABC"},
                                         Batch{"DroppingSomeWaiting", 13, 4, "cdefghijklmABCD"},
                                         Batch{"DroppingAllWaiting", 5, 15, "ABCDEFGHIJKLMNO"},
                                         Batch{"LongerThanTheQueue", 5, 20, "FGHIJKLMNOPQRST"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(KeyQueue, ClearDropsEveryWaitingKeyAndLaterKeysCome) {
    KeyQueue queue;
    for (int i = 0; i < 20; ++i) queue.push("x");
    queue.clear();
    EXPECT_TRUE(queue.empty());
    EXPECT_EQ(queue.pop(), "");
    queue.push("y");
    EXPECT_EQ(queue.pop(), "y");
}

// One thread pushes numbered keys as fast as it can while another pops: whatever is dropped, the
// reader gets each key at most once, whole, and in the order pushed.
TEST(KeyQueue, APusherAndAReaderTogetherKeepOrderWithoutDuplicates) {
    constexpr int keys = 40'000;
    KeyQueue queue;
    std::atomic<bool> done{false};
    std::thread pusher([&] {
        for (int i = 1; i <= keys; ++i) {
            // Each key is the number's two bytes, low byte first, so the reader can rebuild it;
            // every value up to 40,000 fits in 16 bits, and low bytes of zero occur.
            const char bytes[] = {static_cast<char>(i & 0xff), static_cast<char>(i >> 8)};
            queue.push(std::string_view(bytes, 2));
        }
        done = true;
    });
    std::vector<int> popped;
    for (;;) {
        // done is read before the pop: if it was already true, an empty pop means nothing is left.
        // Read after the pop, a last key pushed just before done was set could be missed.
        const bool finished = done;
        const std::string key = queue.pop();
        if (key.empty()) {
            if (finished) break;
            continue;
        }
        ASSERT_EQ(key.size(), 2u);
        popped.push_back(static_cast<unsigned char>(key[0]) | static_cast<unsigned char>(key[1])
                                                                  << 8);
    }
    pusher.join();
    ASSERT_FALSE(popped.empty());
    // The newest key must arrive, since dropping takes the oldest; strictly rising values rule out
    // both reordering and duplicates.
    EXPECT_EQ(popped.back(), keys) << "the newest key was lost";
    for (std::size_t i = 1; i < popped.size(); ++i) {
        ASSERT_LT(popped[i - 1], popped[i]) << "out of order or twice, at " << i;
    }
}
