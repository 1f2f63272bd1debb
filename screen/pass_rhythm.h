// The rhythm of every backend's thread but the page's: a pass every 10 ms on a steady beat, and in
// between a wait for input that returns by the next pass. After a stall the next pass comes at
// once, without a burst of passes to catch up. Keys the program has acted on are shown by a pass
// at once, off the beat, and so are those it acts on late, while its thread waited for a core.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>

#include "screen/backend.h"
#include "screen/key_trace.h"

namespace screen {

inline constexpr auto pass_interval = std::chrono::milliseconds(10);

// After keys the program has not acted on within key_effect_wait (its thread kept off the
// processor, or the line read between two looks), how often the backend looks again, and for
// how long at most: past a look of the line read, 25 ms apart.
inline constexpr auto key_recheck_interval = std::chrono::milliseconds(1);
inline constexpr auto key_recheck_time = 3 * pass_interval;

// Calls pass() on the beat and wait_until(time) between passes, until stop is set.
template <typename Pass, typename WaitUntil>
void run_passes(const std::atomic<bool>& stop, Pass pass, WaitUntil wait_until) {
    using Clock = std::chrono::steady_clock;
    constexpr auto never = Clock::time_point::max();
    auto next_pass = Clock::now();
    KeysFollowed keys;
    auto recheck_at = never;  // keys not acted on yet: when to look again
    auto recheck_until = never;
    while (!stop.load(std::memory_order_acquire)) {
        const auto now = Clock::now();
        if (now >= next_pass) {
            pass_log().note_pass();
            pass();
            key_trace().note(KeyStage::pass_ended);
            next_pass += pass_interval;
            if (next_pass <= now) next_pass = now + pass_interval;
            continue;
        }
        const auto batches = key_batches_queued();
        const KeysFollowed before = follow_keys();
        wait_until(std::min(next_pass, recheck_at));
        const bool keys_came = key_batches_queued() != batches;
        if (keys_came) {
            keys = before;
            recheck_until = Clock::now() + key_recheck_time;
        } else if (Clock::now() < recheck_at) {
            continue;
        }
        // Once the program has acted on the keys, a pass shows it at once.
        if (keys_came ? wait_for_keys_handled(keys) : keys_handled(keys)) {
            pass();
            key_trace().note(KeyStage::pass_ended);
            recheck_at = never;
        } else {
            recheck_at = Clock::now() + key_recheck_interval;
            if (recheck_at > recheck_until) recheck_at = never;
        }
    }
}

}  // namespace screen
