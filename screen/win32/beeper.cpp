/*
 * Sounds beeps on a thread started at the first ask(): asked_ counts beeps not yet finished, ask()
 * raises it and wakes run(), which sounds one and lowers it, and stop() raises it so that run()
 * wakes and sees stopping_.
 */
#include "screen/win32/beeper.h"

#include <windows.h>

#include "screen/address_wait.h"

namespace screen {

namespace {

constexpr DWORD beep_freq_hz = 1000;
constexpr DWORD beep_duration_ms = 250;
// Beeps asked for faster than they sound wait their turn, up to this many of them.
constexpr std::uint32_t max_queued_beeps = 4;

}  // namespace

void Beeper::ask() {
    if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    if (asked_.load(std::memory_order_relaxed) < max_queued_beeps) {
        asked_.fetch_add(1, std::memory_order_release);
        wake_all_waiters(asked_);
    }
}

void Beeper::stop() {
    if (!thread_.joinable()) return;
    stopping_.store(true, std::memory_order_release);
    // The extra count wakes run() even with no beep waiting.
    asked_.fetch_add(1, std::memory_order_release);
    wake_all_waiters(asked_);
    thread_.join();
}

void Beeper::run() {
    for (;;) {
        while (asked_.load(std::memory_order_acquire) == 0) wait_for_change(asked_, 0);
        // Checked after waking, so beeps still counted are dropped rather than sounded.
        if (stopping_.load(std::memory_order_acquire)) return;
        Beep(beep_freq_hz, beep_duration_ms);
        // Lowered only once Beep returns, so the cap of four in ask() includes the beep sounding
        // now.
        asked_.fetch_sub(1, std::memory_order_acq_rel);
    }
}

}  // namespace screen
