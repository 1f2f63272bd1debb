#include <gtest/gtest.h>

#include <string>

#include "screen/key_queue.h"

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
    for (int i = 0; i < 16; ++i) queue.push(std::string(1, static_cast<char>('A' + i)));
    EXPECT_EQ(queue.size(), 15);
    for (int i = 1; i < 16; ++i) EXPECT_EQ(queue.pop(), std::string(1, static_cast<char>('A' + i)));
    EXPECT_TRUE(queue.empty());
}

TEST(KeyQueue, KeepsOrderAcrossTheRingsWrapAround) {
    KeyQueue queue;
    int next_pushed = 0;
    int next_popped = 0;
    for (int round = 0; round < 40; ++round) {
        for (int i = 0; i < 3; ++i) {
            queue.push(std::string(1, static_cast<char>(next_pushed++ % 200 + 1)));
            if (next_pushed - next_popped > KeyQueue::capacity) ++next_popped;
        }
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(queue.pop(), std::string(1, static_cast<char>(next_popped++ % 200 + 1)));
        }
    }
}

TEST(KeyQueue, KeepsZeroBytesAndIgnoresStringsThatAreNoKey) {
    KeyQueue queue;
    queue.push(std::string("\xff\0", 2));
    queue.push("");
    queue.push("abc");
    EXPECT_EQ(queue.size(), 1);
    EXPECT_EQ(queue.pop(), std::string("\xff\0", 2));
}
