// Sleeping until an atomic word changes, and waking whoever sleeps on it. The standard library's
// atomic wait where it rests on the system's own (futexes on Linux); WaitOnAddress on Windows,
// where GCC 12's library falls back to a pool of condition variables that can miss a wake-up and
// leave a waiter asleep for good.
#pragma once

#include <atomic>
#include <chrono>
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

#if defined(_WIN32)

// The same with a time limit, for words that only these two touch: WaitOnAddress, whose limit ends
// on the system timer's tick (see fine_system_timer.h).
void sleep_while_unchanged(const std::atomic<std::uint32_t>& word, std::uint32_t seen,
                           std::chrono::nanoseconds limit);
void wake_sleepers(std::atomic<std::uint32_t>& word);

#elif defined(__linux__)

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>
#include <ctime>

// The same with a time limit, for words that only these two touch: the standard library's wake
// skips the system call when none of its own waiters sleeps.
inline void sleep_while_unchanged(const std::atomic<std::uint32_t>& word, std::uint32_t seen,
                                  std::chrono::nanoseconds limit) {
    const auto ns = limit.count();
    const timespec timeout{static_cast<time_t>(ns / 1'000'000'000),
                           static_cast<long>(ns % 1'000'000'000)};
    syscall(SYS_futex, &word, FUTEX_WAIT_PRIVATE, seen, &timeout, nullptr, 0);
}
inline void wake_sleepers(std::atomic<std::uint32_t>& word) {
    syscall(SYS_futex, &word, FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

#elif defined(__EMSCRIPTEN__)

#include <emscripten/threading.h>

#include <climits>

// The page's thread may not sleep: it waits on the word asynchronously (Atomics.waitAsync), which
// the same notification ends.
inline void wake_sleepers(std::atomic<std::uint32_t>& word) {
    emscripten_futex_wake(&word, INT_MAX);
}

#endif
