// The lock of the program's text screen: each screen operation holds it for its own work, so
// that whoever takes it sees the program between two operations. The backends never take it
// (they get the picture through the handover), so the program finds it free unless a test
// stops it there.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

#include "screen/address_wait.h"

class PictureLock {
public:
    void lock() {
        if (!try_take()) lock_slowly();
    }
    void unlock() {
        state_.store(0, std::memory_order_seq_cst);
        if (sleeping_.load(std::memory_order_seq_cst) > 0) wake_all_waiters(state_);
    }

    // For the lock's holder: whether another thread waits in lock().
    bool others_waiting() const { return waiting_.load(std::memory_order_acquire) > 0; }

private:
    // Held for one operation (well under a microsecond, a few tens when the screen scrolls), so
    // a waiter spins a little before it sleeps.
    static constexpr auto spin_time = std::chrono::microseconds(200);
    static constexpr int spins_between_clock_reads = 64;

    static void pause() {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#elif defined(__aarch64__)
        __asm__ __volatile__("yield");
#endif
    }

    bool try_take() {
        std::uint32_t free = 0;
        return state_.compare_exchange_strong(free, 1, std::memory_order_acquire,
                                              std::memory_order_relaxed);
    }

    void lock_slowly() {
        waiting_.fetch_add(1, std::memory_order_acq_rel);
        const auto started = std::chrono::steady_clock::now();
        bool taken = false;
        while (!taken && std::chrono::steady_clock::now() - started < spin_time) {
            for (int i = 0; i < spins_between_clock_reads && !taken; ++i) {
                taken = try_take();
                if (!taken) pause();
            }
        }
        if (!taken) {
            // Whoever releases the lock after this count went up sees it and wakes this thread.
            sleeping_.fetch_add(1, std::memory_order_seq_cst);
            while (!try_take()) wait_for_change(state_, 1);
            sleeping_.fetch_sub(1, std::memory_order_relaxed);
        }
        waiting_.fetch_sub(1, std::memory_order_acq_rel);
    }

    std::atomic<std::uint32_t> state_{0};
    std::atomic<int> waiting_{0};
    std::atomic<int> sleeping_{0};
};
