#include "screen/model/entry_view.h"

#include <algorithm>
#include <string>

namespace {

struct Cell {
    long long row;  // below 1 for a cell that has scrolled off the top
    int column;
};

// The cell of the entry's character at `index`, counted along the rows from `start`.
Cell cell_of(const EntryStart& start, std::size_t index) {
    const long long offset = start.column - 1 + static_cast<long long>(index);
    return {start.row + offset / text_columns, static_cast<int>(offset % text_columns) + 1};
}

}  // namespace

void draw_entry(TextScreen& text, EntryStart& start, std::size_t shown_length,
                std::string_view entry) {
    std::string cells(entry);
    if (shown_length > cells.size()) cells.append(shown_length - cells.size(), ' ');
    if (cells.empty()) return;

    // Characters above the top of the screen stay unseen; drawing starts at the first visible.
    std::size_t first_visible = 0;
    if (start.row < 1) {
        const long long hidden = (1LL - start.row) * text_columns - (start.column - 1);
        first_visible = static_cast<std::size_t>(
            std::min<long long>(hidden, static_cast<long long>(cells.size())));
    }
    const long long rows_past_bottom = cell_of(start, cells.size() - 1).row - text_rows;
    if (first_visible < cells.size()) {
        const Cell first = cell_of(start, first_visible);
        text.move_to(static_cast<int>(first.row), first.column);
        text.print(std::string_view(cells).substr(first_visible));
    }
    if (rows_past_bottom > 0) start.row -= static_cast<int>(rows_past_bottom);
}

void move_to_entry_position(TextScreen& text, const EntryStart& start, std::size_t index) {
    const Cell cell = cell_of(start, index);
    text.move_to(static_cast<int>(std::clamp<long long>(cell.row, 1, text_rows)), cell.column);
}

void end_entry_line(TextScreen& text, const EntryStart& start, std::string_view entry) {
    const Cell end =
        entry.empty() ? Cell{start.row, start.column} : cell_of(start, entry.size() - 1);
    if (end.row < 1) {
        // The entry's end has scrolled off the top: the next row down is row 1 at most.
        text.move_to(1, 1);
        return;
    }
    text.move_to(static_cast<int>(end.row), end.column);
    // Printing the last character again leaves the position (or the held move) as it was.
    if (!entry.empty()) text.print(entry.substr(entry.size() - 1));
    text.line_end();
}
