// The part of the 80 x 25 cells that a terminal smaller than them shows: it follows the cell
// where the program works, as a pager does, and markers at its edges say where more of the
// picture lies. Pure: for any backend that shows the cells in a grid of its own size.
#pragma once

#include <cstdint>
#include <vector>

#include "screen/model/text_screen.h"

// A terminal of this size shows the picture's rows top to top + rows - 1 on its first lines and
// columns left to left + columns - 1 in its first columns, placed for the focus.
struct TerminalView {
    int terminal_rows = text_rows;
    int terminal_columns = text_columns;
    int top = 1;
    int left = 1;
    int rows = text_rows;
    int columns = text_columns;
    CellPosition focus;
    friend bool operator==(const TerminalView&, const TerminalView&) = default;
};

// The view of a terminal of this size that keeps `focus` and the cells around it in sight
// (the focus alone where the terminal has fewer than three rows or columns). When the focus
// stays or steps to a cell next to the previous view's, the view moves from the previous one by
// as few whole rows and columns as that takes, not at all while they are in sight, as a pager
// does. When it goes further (a new screen of text, a jump in an entry), the view is placed as
// for a fresh page: as near the top left as shows them. So what a text screen shows does not
// depend on which moments of its printing were seen. A terminal of 80 x 25 or more shows the
// whole picture.
TerminalView follow_focus(const TerminalView& previous, int terminal_rows, int terminal_columns,
                          CellPosition focus);

// A glyph on a terminal cell saying that the picture goes on beyond the view's edge.
struct EdgeMarker {
    int row;  // of the terminal, 1-based
    int column;
    std::uint8_t code;  // code page 437: 30 (up), 31 (down), 17 (left) or 16 (right)
    friend bool operator==(const EdgeMarker&, const EdgeMarker&) = default;
};

// White on dark grey: no cell of the picture has a grey background, so a marker cannot be
// taken for drawing or text.
inline constexpr std::uint8_t marker_foreground = 15;
inline constexpr std::uint8_t marker_background = 8;

// The markers of a view: up and down at the ends of its right edge, left and right at the ends
// of its bottom edge (right just before down when both are there). A marker stands just outside
// the view where the terminal has a spare column or row there, else on the view's own edge
// cell, never the focus's: the view keeps the focus off an edge with more beyond it. None in a
// terminal of fewer than three rows or columns.
std::vector<EdgeMarker> edge_markers(const TerminalView& view);
