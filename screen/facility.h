// The facility's state: the text screen and the lock that guards it, the handover of its
// picture, the key queue, and the backend that presents them. For the operations and the line
// read; backends use backend.h.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "screen/backend.h"
#include "screen/key_trace.h"
#include "screen/model/key_queue.h"
#include "screen/model/text_screen.h"
#include "screen/picture_handover.h"
#include "screen/picture_lock.h"

namespace screen {

struct Facility {
    PictureLock lock;
    TextScreen text;  // guarded by lock
    // Published by the program's thread at the end of each operation, under the lock; taken by
    // the backend's thread without it.
    PictureHandover handover;
    // Popped by the program's thread only, pushed under key_pushers: the program never waits
    // for the threads that push, nor they for it.
    KeyQueue keys;
    std::mutex key_pushers;
    std::unique_ptr<Backend> backend;  // set by open_screen, used by the program's thread only
    // How often the program looked for a key: read_key calls, and read_line's looks, each
    // counted once its drawing is handed over. Tests follow them, and so does a backend waiting
    // for the program to act on keys.
    std::atomic<std::uint64_t> key_reads{0};
    std::atomic<std::uint64_t> line_key_checks{0};
    // A backend waiting for the program to act on keys sleeps on key_look_word, which each look
    // for a key bumps, with a wake-up, only while key_look_sleepers says someone sleeps there.
    std::atomic<std::uint32_t> key_look_word{0};
    std::atomic<std::uint32_t> key_look_sleepers{0};
    std::atomic<std::uint64_t> key_batches{0};  // queue_keys calls with keys
    // Called between the characters of a print, during the operation; for tests that take a
    // pass in the middle of it. Off when null.
    std::atomic<void (*)()> print_step{nullptr};
};

Facility& facility();

// Called after each look of the program for a key, its count already raised: wakes a backend
// waiting for it to act on keys. One load when none waits.
inline void wake_key_look_sleepers(Facility& f) {
    if (f.key_look_sleepers.load() == 0) return;
    f.key_look_word.fetch_add(1);
    wake_sleepers(f.key_look_word);
}

// One screen operation of the program: holds the lock while it lasts, and at its end hands the
// picture over as the operation left it, so that a pass shows all of what it drew or none.
class Operation {
public:
    Operation() : f_(facility()) { f_.lock.lock(); }
    ~Operation() {
        // Noted before a pass can take the picture, so that its taking comes after.
        key_trace().note(KeyStage::handed_over);
        f_.handover.publish(f_.text);
        f_.lock.unlock();
    }
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;

private:
    Facility& f_;
};

// How open_screen gets its backend: open_platform_backend, unless a test puts a headless one.
using BackendOpener = std::unique_ptr<Backend> (*)();
void set_backend_opener(BackendOpener opener);

// What end_program calls once the backend is closed: std::exit, unless a test replaces it.
using ExitFunction = void (*)(int status);
void set_exit_function(ExitFunction exit_function);

}  // namespace screen
