// Sleeping until an atomic word changes, and waking whoever sleeps on it. The standard library's
// atomic wait where it rests on the system's own (futexes on Linux); WaitOnAddress on Windows,
// where GCC 12's library falls back to a pool of condition variables that can miss a wake-up and
// leave a waiter asleep for good.
#pragma once

#include <atomic>
#include <cstdint>

#ifdef _WIN32

// Returns once the word no longer holds `seen`, or spuriously; the caller checks again.
void wait_for_change(const std::atomic<std::uint32_t>& word, std::uint32_t seen);
void wake_all_waiters(std::atomic<std::uint32_t>& word);

#else

inline void wait_for_change(const std::atomic<std::uint32_t>& word, std::uint32_t seen) {
    word.wait(seen, std::memory_order_acquire);
}
inline void wake_all_waiters(std::atomic<std::uint32_t>& word) {
    word.notify_all();
}

#endif
