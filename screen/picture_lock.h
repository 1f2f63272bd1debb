// The exclusion between the program's screen operations and the backend's passes over the
// picture. An operation waits its turn, which comes at once unless a pass is copying rows. A pass
// never waits for an operation for long: it tries for a bounded time and otherwise gives up, to
// come back later. While a pass tries, no new operation starts, so it gets its turn as soon as
// the operation in progress ends, however seldom the program is outside one.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include "screen/address_wait.h"

class PictureLock {
public:
    // For the program's operations, and for tests that stop the program between two of them.
    void lock() {
        std::uint32_t expected = 0;
        if (state_.compare_exchange_strong(expected, held_by_operation, std::memory_order_acquire,
                                           std::memory_order_relaxed)) {
            return;
        }
        lock_slowly();
    }
    void unlock() { release(held_by_operation); }

    // For one pass at a time: takes the lock if it is free, or comes free within `budget`. It
    // spins briefly, for an operation running on another core, then naps: the operation's thread
    // may be the one this thread has preempted, and it can end its operation only while this
    // thread sleeps. Meanwhile no new operation starts, so the pass finds the lock free when it
    // wakes.
    bool try_lock_for_pass(std::chrono::nanoseconds budget) {
        state_.fetch_or(pass_wanted, std::memory_order_relaxed);
        const auto started = std::chrono::steady_clock::now();
        for (;;) {
            for (int i = 0; i < spins_between_clock_reads; ++i) {
                std::uint32_t state = state_.load(std::memory_order_relaxed);
                if ((state & held) == 0 &&
                    state_.compare_exchange_weak(state, (state & ~pass_wanted) | held_by_pass,
                                                 std::memory_order_acquire,
                                                 std::memory_order_relaxed)) {
                    return true;
                }
                pause();
            }
            const auto tried = std::chrono::steady_clock::now() - started;
            if (tried >= budget) {
                state_.fetch_and(~pass_wanted, std::memory_order_relaxed);
                return false;
            }
            if (tried >= pass_spin_time) std::this_thread::sleep_for(pass_nap);
        }
    }
    void unlock_pass() { release(held_by_pass); }

    // For the lock's holder: whether another thread waits in lock().
    bool others_waiting() const { return waiting_.load(std::memory_order_acquire) > 0; }

private:
    static constexpr std::uint32_t held_by_operation = 1;
    static constexpr std::uint32_t held_by_pass = 2;
    static constexpr std::uint32_t held = held_by_operation | held_by_pass;
    static constexpr std::uint32_t pass_wanted = 4;

    // A pass holds the lock for a copy of some rows (tens of microseconds at most), so a waiting
    // operation spins rather than sleeps: a core put to sleep takes tens of microseconds to wake
    // on a virtual machine. It lets a pass that is trying go first, for longer than the pass
    // naps, but not for ever, in case the pass's thread is preempted meanwhile.
    static constexpr auto spin_time = std::chrono::microseconds(200);
    static constexpr auto courtesy_time = std::chrono::microseconds(1000);
    static constexpr auto pass_spin_time = std::chrono::microseconds(10);
    static constexpr auto pass_nap = std::chrono::microseconds(50);
    static constexpr int spins_between_clock_reads = 64;

    static void pause() {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }

    bool try_take(bool courteous) {
        std::uint32_t state = state_.load(std::memory_order_relaxed);
        if ((state & held) != 0 || (courteous && (state & pass_wanted) != 0)) return false;
        return state_.compare_exchange_weak(state, state | held_by_operation,
                                            std::memory_order_acquire, std::memory_order_relaxed);
    }

    void lock_slowly() {
        waiting_.fetch_add(1, std::memory_order_acq_rel);
        const auto started = std::chrono::steady_clock::now();
        bool taken = false;
        for (bool courteous = true; !taken;) {
            for (int i = 0; i < spins_between_clock_reads && !taken; ++i) {
                taken = try_take(courteous);
                if (!taken) pause();
            }
            if (taken) break;
            const auto waited = std::chrono::steady_clock::now() - started;
            courteous = waited < courtesy_time;
            if (!courteous && waited >= spin_time) break;
        }
        if (!taken) {
            // Whoever releases the lock after this count went up sees it and wakes this thread.
            sleeping_.fetch_add(1, std::memory_order_seq_cst);
            while (!try_take(false)) {
                const std::uint32_t state = state_.load(std::memory_order_seq_cst);
                if ((state & held) != 0) wait_for_change(state_, state);
            }
            sleeping_.fetch_sub(1, std::memory_order_relaxed);
        }
        waiting_.fetch_sub(1, std::memory_order_acq_rel);
    }

    void release(std::uint32_t holder) {
        state_.fetch_and(~holder, std::memory_order_seq_cst);
        if (sleeping_.load(std::memory_order_seq_cst) > 0) wake_all_waiters(state_);
    }

    std::atomic<std::uint32_t> state_{0};
    std::atomic<int> waiting_{0};
    std::atomic<int> sleeping_{0};
};
