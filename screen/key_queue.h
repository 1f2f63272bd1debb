// The queue of keys waiting to be read: at most 15 key strings; a 16th key drops the oldest.
// Not thread-safe by itself: the facility guards it with its lock.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

class KeyQueue {
public:
    static constexpr int capacity = 15;

    // Adds a key string of one or two characters; longer or empty strings are ignored.
    void push(std::string_view key);
    // The oldest key, removed; "" when the queue is empty.
    std::string pop();
    int size() const { return count_; }
    bool empty() const { return count_ == 0; }
    void clear() { count_ = 0; }

private:
    struct Entry {
        std::uint8_t length = 0;
        std::array<char, 2> bytes{};
    };
    std::array<Entry, capacity> entries_{};
    int first_ = 0;
    int count_ = 0;
};
