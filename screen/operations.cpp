// The screen operations of the program: each takes the facility's lock for its own work only.
#include <mutex>

#include "screen/facility.h"
#include "screen/screen.h"

using screen::facility;

namespace {

void sound_beeps(int beeps) {
    auto& f = facility();
    for (; beeps > 0 && f.backend; --beeps) f.backend->beep();
}

}  // namespace

void clear_screen() {
    auto& f = facility();
    std::lock_guard guard(f.lock);
    f.text.clear();
}

void set_colour(int foreground) {
    auto& f = facility();
    std::lock_guard guard(f.lock);
    f.text.set_foreground(foreground);
}

void move_to(int row, int column) {
    auto& f = facility();
    std::lock_guard guard(f.lock);
    f.text.move_to(row, column);
}

void print_text(std::string_view text) {
    auto& f = facility();
    int beeps = 0;
    {
        std::lock_guard guard(f.lock);
        beeps = f.text.print(text);
    }
    sound_beeps(beeps);
}

void print_line_end() {
    auto& f = facility();
    std::lock_guard guard(f.lock);
    f.text.line_end();
}

std::string read_key() {
    auto& f = facility();
    std::lock_guard guard(f.lock);
    ++f.key_reads;
    return f.keys.pop();
}
