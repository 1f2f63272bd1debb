// The line read of the screen facility: an entry edited at the text position until Enter.
#include <algorithm>
#include <chrono>
#include <thread>

#include "screen/facility.h"
#include "screen/model/entry_view.h"
#include "screen/model/line_editor.h"
#include "screen/screen.h"

using screen::facility;

namespace {

constexpr auto key_check_interval = std::chrono::milliseconds(25);

}  // namespace

// Looks for one key every 25 ms. Taking a key and redrawing the entry is one operation, so a
// pass shows the entry as it was before the key or after it; keys are queued without the lock.
// While the entry is edited the text position stands at the entry position, for a view of part
// of the screen to follow; the line end puts it after the entry.
void read_line(std::string& target) {
    auto& f = facility();
    EntryStart start{};
    {
        screen::Operation operation;
        f.text.carry_out_held_move();
        start = {f.text.row(), f.text.column()};
        move_to_entry_position(f.text, start, 0);
    }
    LineEditor editor;
    std::string shown;
    auto next_check = std::chrono::steady_clock::now();
    for (;;) {
        if (f.backend) f.backend->at_key_look();
        LineEdit edit = LineEdit::go_on;
        {
            screen::Operation operation;
            const std::string key = f.keys.pop();
            if (!key.empty()) {
                screen::key_trace().note(screen::KeyStage::read);
                edit = editor.apply(key);
                if (edit == LineEdit::finished) {
                    end_entry_line(f.text, start, editor.entry());
                } else {
                    if (editor.entry() != shown) {
                        draw_entry(f.text, start, shown.size(), editor.entry());
                        shown = editor.entry();
                    }
                    move_to_entry_position(f.text, start, editor.position());
                }
            }
        }
        // A key taken here is drawn by the operation that took it.
        screen::key_trace().note(screen::KeyStage::drawn);
        // Counted once what the key did is handed over, for a backend waiting to show it.
        ++f.line_key_checks;
        screen::wake_key_look_sleepers(f);
        if (edit == LineEdit::finished) break;
        if (edit == LineEdit::beep && f.backend) f.backend->beep();
        // On a steady 25 ms beat; after a stall the next look comes at once, without a burst.
        next_check = std::max(next_check + key_check_interval, std::chrono::steady_clock::now());
        // One sleep may end a little early where the system sleeps in whole milliseconds
        // (Windows), and the standard library does not sleep again for a steady clock.
        while (std::chrono::steady_clock::now() < next_check) {
            std::this_thread::sleep_until(next_check);
        }
    }
    target = first_input_item(editor.entry());
}
