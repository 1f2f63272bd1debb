// A first-come, first-served lock. The drawing loop takes and releases the facility's lock
// without pause; with an ordinary mutex it could take it again before the waiting window
// thread wakes up. Taking a ticket makes every waiter get its turn.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

#include "screen/address_wait.h"

class FairLock {
public:
    void lock() {
        // Release: whoever sees this ticket taken also sees what its holder did before.
        const std::uint32_t ticket = next_.fetch_add(1, std::memory_order_acq_rel);
        if (serving_.load(std::memory_order_acquire) == ticket || spin_until_served(ticket)) {
            return;
        }
        for (std::uint32_t serving = serving_.load(std::memory_order_acquire); serving != ticket;
             serving = serving_.load(std::memory_order_acquire)) {
            wait_for_change(serving_, serving);
        }
    }
    void unlock() {
        serving_.fetch_add(1, std::memory_order_release);
        wake_all_waiters(serving_);
    }

    // For the lock's holder: whether another thread waits for its turn.
    bool others_waiting() const {
        return next_.load(std::memory_order_acquire) - serving_.load(std::memory_order_relaxed) > 1;
    }

private:
    // The lock is held for microseconds at most (the window thread copying the whole picture),
    // so a waiter first spins for a while before it sleeps. A waiter put to sleep lets its core
    // go idle, and on a virtual machine waking it again costs the holder tens of microseconds
    // in unlock().
    static constexpr auto spin_time = std::chrono::microseconds(200);
    static constexpr int spins_between_clock_reads = 64;

    bool spin_until_served(std::uint32_t ticket) const {
        const auto give_up = std::chrono::steady_clock::now() + spin_time;
        for (;;) {
            for (int i = 0; i < spins_between_clock_reads; ++i) {
                if (serving_.load(std::memory_order_acquire) == ticket) return true;
#if defined(__x86_64__) || defined(__i386__)
                __builtin_ia32_pause();
#endif
            }
            if (std::chrono::steady_clock::now() >= give_up) return false;
        }
    }

    std::atomic<std::uint32_t> next_{0};
    std::atomic<std::uint32_t> serving_{0};
};
