#include "screen/model/key_queue.h"

#include <algorithm>

namespace {

bool is_key(std::string_view key) {
    return !key.empty() && key.size() <= 2;
}

std::uint32_t packed(std::string_view key) {
    std::uint32_t word = static_cast<std::uint32_t>(key.size()) << 16;
    for (std::size_t i = 0; i < key.size(); ++i) {
        word |= static_cast<std::uint32_t>(static_cast<unsigned char>(key[i])) << (8 * i);
    }
    return word;
}

std::string unpacked(std::uint32_t word) {
    std::string key(word >> 16, '\0');
    for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<char>(word >> (8 * i));
    return key;
}

}  // namespace

void KeyQueue::push(std::span<const std::string> keys) {
    const auto kept = std::count_if(keys.begin(), keys.end(), is_key);
    if (kept == 0) return;
    // Of a batch longer than the queue, only its last keys would stay.
    auto skip = std::max<std::ptrdiff_t>(0, kept - capacity);
    const auto added = static_cast<std::uint64_t>(kept - skip);
    const std::uint64_t end = end_.load(std::memory_order_relaxed);

    // Make room first: the reader may take keys meanwhile, and then less needs dropping.
    std::uint64_t first = first_.load(std::memory_order_acquire);
    while (end + added - first > capacity &&
           !first_.compare_exchange_weak(first, end + added - capacity, std::memory_order_acq_rel,
                                         std::memory_order_acquire)) {
    }

    std::uint64_t next = end;
    for (const auto& key : keys) {
        if (!is_key(key)) continue;
        if (skip > 0) {
            --skip;
            continue;
        }
        entries_[next++ % slots].store(packed(key), std::memory_order_relaxed);
    }
    end_.store(next, std::memory_order_release);
}

void KeyQueue::push(std::string_view key) {
    const std::string keys[] = {std::string(key)};
    push(keys);
}

std::string KeyQueue::pop() {
    std::uint64_t first = first_.load(std::memory_order_acquire);
    for (;;) {
        if (first == end_.load(std::memory_order_acquire)) return {};
        // If a push dropped this key meanwhile, the slot may hold a newer one: the exchange below
        // then fails, and the word read is thrown away.
        const std::uint32_t word = entries_[first % slots].load(std::memory_order_relaxed);
        if (first_.compare_exchange_weak(first, first + 1, std::memory_order_acq_rel,
                                         std::memory_order_acquire)) {
            return unpacked(word);
        }
    }
}

void KeyQueue::clear() {
    std::uint64_t first = first_.load(std::memory_order_acquire);
    while (!first_.compare_exchange_weak(first, end_.load(std::memory_order_acquire),
                                         std::memory_order_acq_rel, std::memory_order_acquire)) {
    }
}

int KeyQueue::size() const {
    const std::uint64_t first = first_.load(std::memory_order_acquire);
    const std::uint64_t end = end_.load(std::memory_order_acquire);
    return end > first ? static_cast<int>(std::min<std::uint64_t>(end - first, capacity)) : 0;
}
