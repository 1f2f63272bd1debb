/*
 * Keeps up to 15 keys in a fixed ring, first_ being the oldest, with no lock of its own.
 */
#include "screen/key_queue.h"

void KeyQueue::push(std::string_view key) {
    if (key.empty() || key.size() > 2) return;
    // Full: dropping the oldest makes room for this key.
    if (count_ == capacity) {
        first_ = (first_ + 1) % capacity;
        --count_;
    }
    Entry& entry = entries_[(first_ + count_) % capacity];
    entry.length = static_cast<std::uint8_t>(key.size());
    key.copy(entry.bytes.data(), key.size());
    ++count_;
}

std::string KeyQueue::pop() {
    if (count_ == 0) return {};
    const Entry& entry = entries_[first_];
    first_ = (first_ + 1) % capacity;
    --count_;
    return std::string(entry.bytes.data(), entry.length);
}
