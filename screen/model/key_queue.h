// The queue of keys waiting to be read: at most 15 key strings; a key that comes with 15 waiting
// drops the oldest. One thread at a time pushes and one thread pops, and neither ever waits for
// the other: a push that finds the queue full drops the oldest key itself, even while the reader
// is taking one, and a batch of keys reaches the reader whole.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

class KeyQueue {
public:
    static constexpr int capacity = 15;

    // Adds key strings of one or two characters, in order; longer or empty strings are ignored.
    // For the pushing thread.
    void push(std::span<const std::string> keys);
    void push(std::string_view key);
    // The oldest key, removed; "" when the queue is empty. For the reading thread.
    std::string pop();
    // Drops every waiting key. For the reading thread.
    void clear();
    // From any thread; a push or pop may change it at once.
    int size() const;
    bool empty() const { return size() == 0; }

private:
    // One more slot than keys: a push never writes the slot of the oldest key, which the reader
    // may be reading, unless it has just dropped that key.
    static constexpr std::size_t slots = capacity + 1;

    // Each slot holds its key packed into one word: the length, then the two bytes.
    std::array<std::atomic<std::uint32_t>, slots> entries_{};
    // Counts of keys since the start: the oldest waiting one, and one past the newest.
    std::atomic<std::uint64_t> first_{0};
    std::atomic<std::uint64_t> end_{0};
};
