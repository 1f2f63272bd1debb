// The rhythm of every backend's thread but the page's: a pass every 10 ms on a steady beat, and in
// between a wait for input that returns by the next pass. After a stall the next pass comes at
// once, without a burst of passes to catch up. A pass that found the program drawing is followed by
// another after catch_up_interval, off the beat, and so is one that follows keys the program has
// acted on.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>

#include "screen/backend.h"

namespace screen {

inline constexpr auto pass_interval = std::chrono::milliseconds(10);

// Calls pass() on the beat and wait_until(time) between passes, until stop is set. pass()
// returns whether the picture's changes were deferred (PictureChanges::deferred).
template <typename Pass, typename WaitUntil>
void run_passes(const std::atomic<bool>& stop, Pass pass, WaitUntil wait_until) {
    using Clock = std::chrono::steady_clock;
    const auto catch_up_after = [](bool deferred, Clock::time_point now) {
        return deferred ? now + catch_up_interval : Clock::time_point::max();
    };
    auto next_pass = Clock::now();
    auto catch_up_at = Clock::time_point::max();
    while (!stop.load(std::memory_order_acquire)) {
        const auto now = Clock::now();
        if (now >= next_pass) {
            pass_log().note_pass();
            catch_up_at = catch_up_after(pass(), now);
            next_pass += pass_interval;
            if (next_pass <= now) next_pass = now + pass_interval;
        } else if (now >= catch_up_at) {
            catch_up_at = catch_up_after(pass(), now);
        } else {
            const auto batches = key_batches_queued();
            wait_until(std::min(next_pass, catch_up_at));
            // Keys came: once the program has acted on them, a pass shows it at once.
            if (key_batches_queued() != batches && wait_for_keys_handled()) catch_up_at = now;
        }
    }
}

}  // namespace screen
