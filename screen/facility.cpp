#include "screen/facility.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "screen/screen.h"
#include "screen/sdl_window.h"
#include "screen/terminal_screen.h"

namespace screen {

namespace {

std::unique_ptr<Backend> open_window_or_terminal() {
    if (auto window = open_sdl_window()) return window;
    return open_terminal_screen();
}

BackendOpener backend_opener = open_window_or_terminal;
ExitFunction exit_function = std::exit;

}  // namespace

Facility& facility() {
    static Facility instance;
    return instance;
}

PassLog& pass_log() {
    static PassLog instance;
    return instance;
}

void PassLog::start() {
    std::lock_guard guard(mutex_);
    starts_.clear();
    recording_ = true;
}

std::vector<PassLog::Clock::time_point> PassLog::stop() {
    std::lock_guard guard(mutex_);
    recording_ = false;
    return std::move(starts_);
}

void PassLog::note_pass_now() {
    const auto now = Clock::now();
    std::lock_guard guard(mutex_);
    if (recording_) starts_.push_back(now);
}

void set_backend_opener(BackendOpener opener) {
    backend_opener = opener;
}
void set_exit_function(ExitFunction function) {
    exit_function = function;
}

}  // namespace screen

using screen::facility;

void open_screen() {
    auto& f = facility();
    {
        std::lock_guard guard(f.lock);
        f.text = TextScreen{};
        f.keys.clear();
    }
    f.backend = screen::backend_opener();
    if (!f.backend) {
        std::fputs("dessin : impossible d'ouvrir une fenêtre ou un terminal\n", stderr);
        end_program(1);
    }
}

void end_program(int status) {
    auto& f = facility();
    if (f.backend) {
        f.backend->close();
        f.backend.reset();
    }
    screen::exit_function(status);
    std::_Exit(status);
}
