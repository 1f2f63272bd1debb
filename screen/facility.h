// What the screen operations and the backends share: the text screen, the key queue and the
// one lock that guards both, and the backend that presents them. Internal to screen/.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "screen/fair_lock.h"
#include "screen/key_queue.h"
#include "screen/text_screen.h"

namespace screen {

// Presents the picture and feeds the key queue, from a thread of its own or none.
class Backend {
public:
    virtual ~Backend() = default;
    // Sounds the beep without waiting for it. Called from the program's thread, lock not held.
    virtual void beep() = 0;
    // Stops presenting and gives back the window or the terminal. Called once, lock not held.
    virtual void close() = 0;
};

struct Facility {
    FairLock lock;
    TextScreen text;                   // guarded by lock
    KeyQueue keys;                     // guarded by lock
    std::uint64_t key_reads = 0;       // guarded by lock: read_key calls, for tests to follow
    std::unique_ptr<Backend> backend;  // set by open_screen, used by the program's thread only
    // guarded by lock: read_line's looks for a key, for tests to follow
    std::uint64_t line_key_checks = 0;
};

Facility& facility();

// The start times of the backend's passes, kept only while a benchmark asks for them.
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

// How open_screen gets its backend: the window, else the terminal. Tests put a headless one.
using BackendOpener = std::unique_ptr<Backend> (*)();
void set_backend_opener(BackendOpener opener);

// What end_program calls once the backend is closed: std::exit, unless a test replaces it.
using ExitFunction = void (*)(int status);
void set_exit_function(ExitFunction exit_function);

}  // namespace screen
