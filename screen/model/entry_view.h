// Shows the entry of a line read on the text screen, after whatever was printed before it,
// in the current colours. Pure: works on a TextScreen, takes no lock.
#pragma once

#include <cstddef>
#include <string_view>

#include "screen/model/text_screen.h"

// The cell where the entry's first character goes. When a long entry scrolls the screen the
// row moves up with the picture, below row 1 once the start has scrolled off the top.
struct EntryStart {
    int row;
    int column;
};

// Draws `entry` from `start` in place of the entry of `shown_length` characters drawn there
// before: the cells the old entry used beyond the new one are blanked. The entry wraps after
// column 80 and scrolls the screen when it passes row 25; `start` follows the scrolling.
void draw_entry(TextScreen& text, EntryStart& start, std::size_t shown_length,
                std::string_view entry);

// Puts the text position on the cell of the entry's character at `index` (where the next typed
// character goes when `index` is the entry's length), so that a view of part of the screen keeps
// the entry position in sight. A cell scrolled off the top counts as the top row's; the cell
// after the screen's last one as row 25, column 1, where typing there scrolls it.
void move_to_entry_position(TextScreen& text, const EntryStart& start, std::size_t index);

// Ends the input line: puts the text position where printing the entry would have left it,
// then moves to the start of the next row as a line end does.
void end_entry_line(TextScreen& text, const EntryStart& start, std::string_view entry);
