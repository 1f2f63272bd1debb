// What a backend is and what its thread may ask of the facility: the changes of the picture
// since its last pass, and a place for the keys it reads. A backend sees nothing else of the
// facility: no lock, no key queue, no text screen of the program's.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "screen/model/text_screen.h"

namespace screen {

// Presents the picture and feeds the key queue, from a thread of its own or none.
class Backend {
public:
    virtual ~Backend() = default;
    // Sounds the beep without waiting for it. Called from the program's thread.
    virtual void beep() = 0;
    // Stops presenting and gives back the window or the terminal. Called once.
    virtual void close() = 0;
    // Called from the program's thread each time it looks for a key (read_key, and every look
    // of the line read), between two operations. A backend whose picture nobody sees may hold
    // the program here until it is seen again, so that a loop polling for keys waits instead.
    virtual void at_key_look() {}
};

// What one pass takes from the program's picture.
struct PictureChanges {
    DirtyRows rows;      // the pixel rows that changed since the previous pass
    int background = 0;  // the background colour the program prints with
    CellPosition focus;  // where the program last worked: for a backend that shows only a part
};

// Draws into `shown` the rows of the picture that changed since the previous call, so that
// `shown` then holds the picture as the last operation the program ended left it. Never waits
// for the program: an operation in progress shows at the next call after it ends. For the
// thread of the one backend open; open_screen brings a new backend's picture up to date.
PictureChanges take_picture_changes(TextScreen::Picture& shown);

// For the program's thread between two operations, as in a backend's at_key_look: the cells of
// the text screen as the program's operations have left them.
const TextScreen::Cells& cells_between_operations();

// Adds the keys to the key queue in order; the oldest waiting keys are dropped beyond 15. The
// program reads the batch whole or not at all. Never waits for the program.
void queue_keys(std::span<const std::string> keys);

// How many batches of keys queue_keys has queued so far: a backend compares it before and after
// waiting for input to know whether keys came.
std::uint64_t key_batches_queued();

// How long a backend waits for the program to act on keys it was given.
inline constexpr auto key_effect_wait = std::chrono::milliseconds(2);

// Where the program stood before keys were given, to tell when it has acted on them: the line
// read has looked for a key since then, or the drawing loop has read the keys and then come back
// twice more for a key (once to drop what came behind, once after drawing the pencil again).
struct KeysFollowed {
    std::uint64_t line_key_checks = 0;
    bool taken = false;           // the queue was seen empty
    std::uint64_t key_reads = 0;  // when it was
};

// Taken before waiting for input, or before queuing keys.
KeysFollowed follow_keys();

// Whether the program has acted on the keys given since `followed` was taken, with everything
// it drew for them handed over, so that a pass now shows their effect. Never waits.
bool keys_handled(KeysFollowed& followed);

// The same, waiting up to `budget` for it.
bool wait_for_keys_handled(KeysFollowed& followed,
                           std::chrono::nanoseconds budget = key_effect_wait);

// For a thread that may not sleep (the page's), to wait for the program asynchronously instead:
// once watch_key_looks has been called, each look of the program for a key changes the word and
// wakes its waiters, until unwatch_key_looks; watch_key_looks returns the word's value before.
const std::atomic<std::uint32_t>& key_look_word();
std::uint32_t watch_key_looks();
void unwatch_key_looks();

// The start times of the backend's passes, kept only while a benchmark asks for them: those on
// the beat, and the page's after keys too.
class PassLog {
public:
    using Clock = std::chrono::steady_clock;
    void start();
    std::vector<Clock::time_point> stop();
    // Called by the backend at the start of each pass; costs one relaxed load when off.
    void note_pass() {
        if (recording_.load(std::memory_order_relaxed)) note_pass_now();
    }

private:
    void note_pass_now();
    std::atomic<bool> recording_{false};
    std::mutex mutex_;
    std::vector<Clock::time_point> starts_;
};

PassLog& pass_log();

// The backend of this platform that can be opened here, or nullptr when none can.
std::unique_ptr<Backend> open_platform_backend();

}  // namespace screen
