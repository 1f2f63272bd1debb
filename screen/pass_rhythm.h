// The rhythm of every backend's thread but the page's: a pass every 10 ms on a steady beat, and in
// between a wait for input that returns by the next pass. After a stall the next pass comes at
// once, without a burst of passes to catch up. Keys the program has acted on are shown by a pass
// at once, off the beat.
#pragma once

#include <atomic>
#include <chrono>

#include "screen/backend.h"

namespace screen {

inline constexpr auto pass_interval = std::chrono::milliseconds(10);

// Calls pass() on the beat and wait_until(time) between passes, until stop is set.
template <typename Pass, typename WaitUntil>
void run_passes(const std::atomic<bool>& stop, Pass pass, WaitUntil wait_until) {
    using Clock = std::chrono::steady_clock;
    auto next_pass = Clock::now();
    while (!stop.load(std::memory_order_acquire)) {
        const auto now = Clock::now();
        if (now >= next_pass) {
            pass_log().note_pass();
            pass();
            next_pass += pass_interval;
            if (next_pass <= now) next_pass = now + pass_interval;
        } else {
            const auto batches = key_batches_queued();
            wait_until(next_pass);
            // Keys came: once the program has acted on them, a pass shows it at once.
            if (key_batches_queued() != batches && wait_for_keys_handled()) pass();
        }
    }
}

}  // namespace screen
