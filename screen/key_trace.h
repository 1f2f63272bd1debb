// The way of keys to the screen, stage by stage, kept only while a benchmark or a test asks for
// it: when off, noting a stage costs one relaxed load. One key is followed at a time: each key
// event a backend receives starts a new trace, and each later stage is noted the first time it
// comes after the one before it, so that a trace names the stage where a key waited.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace screen {

// Whether the trace is built in at all: a build without it (DESSIN_WITHOUT_KEY_TRACE), where
// noting a stage does nothing, is the baseline that shows what the trace costs when it is built
// in but off.
#ifdef DESSIN_WITHOUT_KEY_TRACE
inline constexpr bool key_trace_built = false;
#else
inline constexpr bool key_trace_built = true;
#endif

enum class KeyStage : std::uint8_t {
    system_event,  // the event's own time, where the system gives one
    received,      // the backend read the event
    queued,        // its keys went into the key queue
    read,          // the program took a key from the queue
    handed_over,   // the first operation after that ended and handed its picture over
    drawn,         // the program had drawn all that the key did (see note_look)
    taken,         // a pass took the picture with all of it
    acknowledged,  // the display server confirmed the show (X11)
    pass_ended,    // that pass ended, its show call returned
};
inline constexpr std::size_t key_stage_count = 9;

// Its name, as the benchmark and the trace file print it.
const char* key_stage_name(KeyStage stage);

class KeyTrace {
public:
    using Clock = std::chrono::steady_clock;
    // The time of each stage, absent where it was not noted.
    using Entry = std::array<std::optional<Clock::time_point>, key_stage_count>;

    // The time a stage is noted at: this clock's, except in the page, whose threads each have a
    // clock of their own; there the time since the epoch that all of them share.
    static Clock::time_point now();

    void start();
    std::vector<Entry> stop();
    bool on() const {
        if constexpr (!key_trace_built) return false;
        return recording_.load(std::memory_order_relaxed);
    }

    // A backend read a key event; system_time is the event's own time, on this clock, where the
    // system gives one. Starts a new trace.
    void note_received(std::optional<Clock::time_point> system_time = std::nullopt) {
        if constexpr (key_trace_built) {
            if (on()) note_received_now(system_time);
        }
    }
    // Any later stage.
    void note(KeyStage stage) {
        if constexpr (key_trace_built) {
            if (on()) note_now(stage);
        }
    }
    // The drawing loop looked for a key: its second look after the one that read the key comes
    // once it has drawn what the key did and the pencil again, and notes the key drawn. (The
    // line read notes it itself, at the end of the operation that drew the key.)
    void note_look() {
        if constexpr (key_trace_built) {
            if (on()) note_look_now();
        }
    }

private:
    void note_received_now(std::optional<Clock::time_point> system_time);
    void note_now(KeyStage stage);
    void note_look_now();

    std::atomic<bool> recording_{false};
    std::mutex mutex_;
    std::vector<Entry> entries_;
    int looks_since_read_ = 0;
};

// The one trace of the process: a plain global, reached without a call or a guard, so that a stage
// noted while the trace is off costs its one load and a branch.
extern KeyTrace the_key_trace;
inline KeyTrace& key_trace() {
    return the_key_trace;
}

// An X server's event time (milliseconds of the monotonic clock, wrapped at 32 bits) as a time
// of this clock, given a time of this clock just after the event came.
KeyTrace::Clock::time_point from_x_server_time(std::uint32_t server_ms,
                                               KeyTrace::Clock::time_point now);

// An event's time on a 32-bit millisecond counter that wraps, such as Windows' message time, as a
// time of this clock, given the counter's value and this clock's time now.
inline KeyTrace::Clock::time_point from_counter_time(std::uint32_t event_ms,
                                                     std::uint32_t counter_now_ms,
                                                     KeyTrace::Clock::time_point now) {
    return now - std::chrono::milliseconds(static_cast<std::uint32_t>(counter_now_ms - event_ms));
}

// The trace as text: one line per key, each stage's time in nanoseconds of the clock, or "-".
std::string key_trace_text(const std::vector<KeyTrace::Entry>& entries);

}  // namespace screen
