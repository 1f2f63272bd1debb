// A first-come, first-served lock. The drawing loop takes and releases the facility's lock
// without pause; with an ordinary mutex it could take it again before the waiting window
// thread wakes up. Taking a ticket makes every waiter get its turn.
#pragma once

#include <atomic>
#include <cstdint>

class FairLock {
public:
    void lock() {
        // Release: whoever sees this ticket taken also sees what its holder did before.
        const std::uint32_t ticket = next_.fetch_add(1, std::memory_order_acq_rel);
        for (std::uint32_t serving = serving_.load(std::memory_order_acquire); serving != ticket;
             serving = serving_.load(std::memory_order_acquire)) {
            serving_.wait(serving, std::memory_order_acquire);
        }
    }
    void unlock() {
        serving_.fetch_add(1, std::memory_order_release);
        serving_.notify_all();
    }

    // For the lock's holder: whether another thread waits for its turn.
    bool others_waiting() const {
        return next_.load(std::memory_order_acquire) - serving_.load(std::memory_order_relaxed) > 1;
    }

private:
    std::atomic<std::uint32_t> next_{0};
    std::atomic<std::uint32_t> serving_{0};
};
