// The rhythm of a backend's thread: a pass every 10 ms on a steady beat, and in between a wait
// for input that returns by the next pass. After a stall the next pass comes at once, without a
// burst of passes to catch up.
#pragma once

#include <atomic>
#include <chrono>

namespace screen {

inline constexpr auto pass_interval = std::chrono::milliseconds(10);

// Calls pass() on the beat and wait_until(next pass) between passes, until stop is set.
template <typename Pass, typename WaitUntil>
void run_passes(const std::atomic<bool>& stop, Pass pass, WaitUntil wait_until) {
    using Clock = std::chrono::steady_clock;
    auto next_pass = Clock::now();
    while (!stop.load(std::memory_order_acquire)) {
        const auto now = Clock::now();
        if (now >= next_pass) {
            pass();
            next_pass += pass_interval;
            if (next_pass <= now) next_pass = now + pass_interval;
        } else {
            wait_until(next_pass);
        }
    }
}

}  // namespace screen
