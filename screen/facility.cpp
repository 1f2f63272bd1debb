#include "screen/facility.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "screen/screen.h"

namespace screen {

namespace {

BackendOpener backend_opener = open_platform_backend;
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

PictureChanges take_picture_changes(TextScreen::Picture& shown) {
    auto& f = facility();
    std::lock_guard guard(f.lock);
    return {f.text.take_dirty_into(shown), f.text.background(), f.text.focus()};
}

void queue_keys(std::span<const std::string> keys) {
    if (keys.empty()) return;
    auto& f = facility();
    std::lock_guard guard(f.lock);
    for (const auto& key : keys) f.keys.push(key);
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
