// The facility's state: the text screen, the key queue, the one lock that guards both, and the
// backend that presents them. For the operations and the line read; backends use backend.h.
#pragma once

#include <cstdint>
#include <memory>

#include "screen/backend.h"
#include "screen/fair_lock.h"
#include "screen/key_queue.h"
#include "screen/text_screen.h"

namespace screen {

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

// How open_screen gets its backend: open_platform_backend, unless a test puts a headless one.
using BackendOpener = std::unique_ptr<Backend> (*)();
void set_backend_opener(BackendOpener opener);

// What end_program calls once the backend is closed: std::exit, unless a test replaces it.
using ExitFunction = void (*)(int status);
void set_exit_function(ExitFunction exit_function);

}  // namespace screen
