/*
 * Records the time of each stage of a key's way to the screen, under one mutex and only while
 * recording: note_received_now opens an entry, note_now fills the last entry's stages in order,
 * and note_look_now derives the drawn stage from the drawing loop's looks. stop hands the entries
 * out, and key_trace_text prints each as a line of nanoseconds or dashes.
 */
#include "screen/key_trace.h"

#ifdef __EMSCRIPTEN__
#include <emscripten/em_asm.h>
#endif

namespace screen {

namespace {

// Indexed by the stage's value, so the names follow the enumerators' order.
constexpr std::array<const char*, key_stage_count> stage_names = {
    "system_event", "received", "queued",       "read",      "handed_over",
    "drawn",        "taken",    "acknowledged", "pass_ended"};

}  // namespace

const char* key_stage_name(KeyStage stage) {
    return stage_names[static_cast<std::size_t>(stage)];
}

#ifdef __EMSCRIPTEN__
KeyTrace::Clock::time_point KeyTrace::now() {
    // Milliseconds since the epoch, as a double, turned into the clock's duration so that times
    // from different threads compare.
    const double ms = EM_ASM_DOUBLE({ return performance.timeOrigin + performance.now(); });
    return Clock::time_point(
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(ms)));
}
#else
KeyTrace::Clock::time_point KeyTrace::now() {
    return Clock::now();
}
#endif

KeyTrace the_key_trace;

void KeyTrace::start() {
    std::lock_guard guard(mutex_);
    entries_.clear();
    recording_ = true;
}

std::vector<KeyTrace::Entry> KeyTrace::stop() {
    std::lock_guard guard(mutex_);
    recording_ = false;
    return std::move(entries_);
}

void KeyTrace::note_received_now(std::optional<Clock::time_point> system_time) {
    const auto now = KeyTrace::now();
    std::lock_guard guard(mutex_);
    if (!recording_) return;
    Entry entry;
    entry[static_cast<std::size_t>(KeyStage::system_event)] = system_time;
    entry[static_cast<std::size_t>(KeyStage::received)] = now;
    entries_.push_back(entry);
}

void KeyTrace::note_now(KeyStage stage) {
    const auto now = KeyTrace::now();
    std::lock_guard guard(mutex_);
    if (!recording_ || entries_.empty()) return;
    Entry& entry = entries_.back();
    const auto index = static_cast<std::size_t>(stage);
    // The system event is set only by note_received_now; a stage already noted keeps its first
    // time, and an entry with pass_ended set takes no more stages.
    if (index == 0 || entry[index] || entry.back()) return;
    // Noted only after the stage before it, and never once the pass has ended; the server's
    // acknowledgement may be missing (a pass that had nothing to show), and a pass may end
    // without one.
    std::size_t before = index - 1;
    // With no acknowledgement, pass_ended follows taken instead: taken set and acknowledged absent
    // gives before = taken.
    if (stage == KeyStage::pass_ended && !entry[before]) --before;
    if (!entry[before]) return;
    entry[index] = now;
    if (stage == KeyStage::read) looks_since_read_ = 0;
}

void KeyTrace::note_look_now() {
    {
        std::lock_guard guard(mutex_);
        if (!recording_ || entries_.empty()) return;
        const Entry& entry = entries_.back();
        if (!entry[static_cast<std::size_t>(KeyStage::read)] ||
            entry[static_cast<std::size_t>(KeyStage::drawn)] || ++looks_since_read_ < 2) {
            return;
        }
    }
    // Called after the guard is released, since note_now takes the same mutex.
    note_now(KeyStage::drawn);
}

KeyTrace::Clock::time_point from_x_server_time(std::uint32_t server_ms,
                                               KeyTrace::Clock::time_point now) {
    const auto now_ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch());
    // The unsigned 32-bit difference survives the wrap: now at 3 and a server time of 0xFFFFFFFE
    // give an age of 5 ms.
    const auto age =
        static_cast<std::uint32_t>(static_cast<std::uint32_t>(now_ms.count()) - server_ms);
    return KeyTrace::Clock::time_point(now_ms) - std::chrono::milliseconds(age);
}

std::string key_trace_text(const std::vector<KeyTrace::Entry>& entries) {
    std::string text;
    for (const KeyTrace::Entry& entry : entries) {
        for (std::size_t i = 0; i < entry.size(); ++i) {
            if (i > 0) text += ' ';
            if (entry[i]) {
                text += std::to_string(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                           entry[i]->time_since_epoch())
                                           .count());
            } else {
                text += '-';
            }
        }
        text += '\n';
    }
    return text;
}

}  // namespace screen
