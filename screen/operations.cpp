// The screen operations of the program: each that draws or moves is one Operation, which hands
// the picture over at its end; reading a key is none.
#include <atomic>
#include <cstddef>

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
    screen::Operation operation;
    f.text.clear();
}

void set_colour(int foreground) {
    auto& f = facility();
    screen::Operation operation;
    f.text.set_foreground(foreground);
}

void move_to(int row, int column) {
    auto& f = facility();
    screen::Operation operation;
    f.text.move_to(row, column);
}

// The whole text is one operation: a pass shows all of it or none of it.
void print_text(std::string_view text) {
    auto& f = facility();
    int beeps = 0;
    {
        screen::Operation operation;
        const auto step = f.print_step.load(std::memory_order_relaxed);
        if (!step) {
            beeps = f.text.print(text);
        } else {
            // A test stops the print between its characters.
            for (std::size_t i = 0; i < text.size(); ++i) {
                if (i > 0) step();
                beeps += f.text.print(text.substr(i, 1));
            }
        }
    }
    sound_beeps(beeps);
}

void print_line_end() {
    auto& f = facility();
    screen::Operation operation;
    f.text.line_end();
}

std::string read_key() {
    auto& f = facility();
    if (f.backend) f.backend->at_key_look();
    screen::key_trace().note_look();
    ++f.key_reads;
    std::string key = f.keys.pop();
    // After the pop, so that a backend woken finds the queue as this look leaves it.
    screen::wake_key_look_sleepers(f);
    if (!key.empty()) screen::key_trace().note(screen::KeyStage::read);
    return key;
}
