// The part of the picture a terminal smaller than 80 x 25 shows as the program works in it, and
// the markers at its edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <vector>

#include "screen/text_terminal/terminal_view.h"

// Lets gtest describe a TerminalView in failure messages as its terminal size, the picture rows
// and columns it shows and its focus. The ranges are inclusive, so top 2 with 24 rows prints "rows
// 2-25".
void PrintTo(const TerminalView& view, std::ostream* out) {
    *out << view.terminal_columns << " x " << view.terminal_rows << " terminal showing rows "
         << view.top << "-" << view.top + view.rows - 1 << ", columns " << view.left << "-"
         << view.left + view.columns - 1 << " for " << view.focus.row << "," << view.focus.column;
}

// int{} makes the code print as a number rather than as a character.
void PrintTo(const EdgeMarker& marker, std::ostream* out) {
    *out << "marker " << int{marker.code} << " at " << marker.row << "," << marker.column;
}

namespace {

// Marker codes carried by the expected markers, compared as numbers with what edge_markers
// returns.
constexpr std::uint8_t up = 30;
constexpr std::uint8_t down = 31;
constexpr std::uint8_t left = 17;
constexpr std::uint8_t right = 16;

// Terminal size in character cells, columns first as in the case names such as "80x24".
struct Size {
    int columns;
    int rows;
};

// The picture cell, 1-based, that appears in the terminal's top-left cell.
struct Corner {
    int top;
    int left;
};

// Builds a view as follow_focus is expected to. rows and columns are capped at the picture's size,
// while terminal_rows and terminal_columns keep the full terminal, so a 200 x 60 terminal gets an
// 80 x 25 view whose spare rows and columns edge_markers can still use. Views are compared whole,
// so every field must match, the focus included.
TerminalView view_at(Size size, Corner corner, CellPosition focus = {}) {
    TerminalView view;
    view.terminal_rows = size.rows;
    view.terminal_columns = size.columns;
    view.rows = std::min(size.rows, text_rows);
    view.columns = std::min(size.columns, text_columns);
    view.top = corner.top;
    view.left = corner.left;
    view.focus = focus;
    return view;
}

// Each case starts from a view at `previous` whose focus was `previous_focus`, and expects a
// corner after the focus moves to `focus`. A step keeps the view unless the focus or a neighbour
// would leave it, and then moves the view just far enough. For example, at 40 x 12 over columns
// 1-40, typing from column 40 to 41 needs column 42 in sight, so left becomes 3. A jump lands
// where a view moved from the top-left corner would land: Home from column 41 to 32 gives left 1,
// even though columns 3-42 still showed it.
TEST(TerminalView, FollowsStepsAsAPagerDoesAndPlacesJumpsAsAFreshPage) {
    struct Case {
        const char* name;
        Size size;
        Corner previous;
        CellPosition previous_focus;
        CellPosition focus;
        Corner expected;
    };
    // At 2 x 2 the focus sits in the view's last cell, so 12,40 gives rows 11-12 and columns
    // 39-40; at 1 x 1 the view is the focus alone. At 80 x 25 and above the corner is 1,1, even
    // after a smaller view stood at 14,41.
    const Case cases[] = {
        // 80 x 24: one row hidden.
        {"80x24 middle", {80, 24}, {1, 1}, {1, 1}, {12, 40}, {1, 1}},
        {"80x24 top left", {80, 24}, {1, 1}, {1, 2}, {1, 1}, {1, 1}},
        {"80x24 top right", {80, 24}, {1, 1}, {2, 80}, {1, 80}, {1, 1}},
        {"80x24 row 23: row 24 under it is in sight", {80, 24}, {1, 1}, {22, 40}, {23, 40}, {1, 1}},
        {"80x24 row 24: row 25 comes in", {80, 24}, {1, 1}, {23, 40}, {24, 40}, {2, 1}},
        {"80x24 bottom left", {80, 24}, {2, 1}, {24, 1}, {25, 1}, {2, 1}},
        {"80x24 bottom right, jumped to", {80, 24}, {1, 1}, {12, 40}, {25, 80}, {2, 1}},
        {"80x24 up to row 3 of rows 2-25: stays", {80, 24}, {2, 1}, {4, 40}, {3, 40}, {2, 1}},
        {"80x24 up to row 2: row 1 comes back", {80, 24}, {2, 1}, {3, 40}, {2, 40}, {1, 1}},
        {"80x24 standing still at the bottom", {80, 24}, {2, 1}, {25, 40}, {25, 40}, {2, 1}},
        // 79 x 25: one column hidden.
        {"79x25 column 78: stays", {79, 25}, {1, 1}, {12, 77}, {12, 78}, {1, 1}},
        {"79x25 column 79: column 80 comes in", {79, 25}, {1, 1}, {12, 78}, {12, 79}, {1, 2}},
        {"79x25 right edge", {79, 25}, {1, 2}, {12, 79}, {12, 80}, {1, 2}},
        {"79x25 back from the right edge: stays", {79, 25}, {1, 2}, {12, 80}, {12, 79}, {1, 2}},
        {"79x25 left edge", {79, 25}, {1, 2}, {12, 2}, {12, 1}, {1, 1}},
        {"79x25 bottom right, jumped to", {79, 25}, {1, 1}, {12, 40}, {25, 80}, {1, 2}},
        {"79x25 top left, jumped to", {79, 25}, {1, 2}, {25, 80}, {1, 1}, {1, 1}},
        // 40 x 12: a quarter of the picture.
        {"40x12 middle, jumped to", {40, 12}, {1, 1}, {1, 1}, {12, 40}, {2, 2}},
        {"40x12 top left", {40, 12}, {2, 2}, {2, 2}, {1, 1}, {1, 1}},
        {"40x12 top right", {40, 12}, {1, 1}, {12, 40}, {1, 80}, {1, 41}},
        {"40x12 bottom left", {40, 12}, {1, 1}, {12, 40}, {25, 1}, {14, 1}},
        {"40x12 bottom right", {40, 12}, {1, 1}, {12, 40}, {25, 80}, {14, 41}},
        {"40x12 a step left inside: stays", {40, 12}, {2, 2}, {12, 4}, {12, 3}, {2, 2}},
        {"40x12 a step to the left edge", {40, 12}, {2, 2}, {12, 3}, {12, 2}, {2, 1}},
        {"40x12 the notice's prompt", {40, 12}, {1, 1}, {20, 68}, {22, 32}, {12, 1}},
        {"40x12 typing past the right", {40, 12}, {12, 1}, {22, 40}, {22, 41}, {12, 3}},
        {"40x12 an entry wrapping to the next row", {40, 12}, {12, 41}, {22, 80}, {23, 1}, {13, 1}},
        {"40x12 Home in a long entry", {40, 12}, {12, 3}, {22, 41}, {22, 32}, {12, 1}},
        // 80 x 25 and larger: the whole picture, wherever a smaller view stood.
        {"80x25 bottom right", {80, 25}, {1, 1}, {24, 80}, {25, 80}, {1, 1}},
        {"80x25 after a smaller view", {80, 25}, {14, 41}, {12, 40}, {12, 40}, {1, 1}},
        {"200x60 bottom right", {200, 60}, {2, 1}, {25, 79}, {25, 80}, {1, 1}},
        {"200x60 top left", {200, 60}, {1, 1}, {12, 40}, {1, 1}, {1, 1}},
        // A terminal that shrinks: the view moves from the whole picture to the focus.
        {"60x20 after the whole picture", {60, 20}, {1, 1}, {25, 80}, {25, 80}, {6, 21}},
        // Too small for the cells around: the focus alone.
        {"2x2", {2, 2}, {1, 1}, {1, 1}, {12, 40}, {11, 39}},
        {"1x1", {1, 1}, {1, 1}, {1, 1}, {12, 40}, {12, 40}},
    };
    for (const Case& c : cases) {
        const TerminalView previous = view_at(c.size, c.previous, c.previous_focus);
        const TerminalView view = follow_focus(previous, c.size.rows, c.size.columns, c.focus);
        // The expected view is rebuilt with c.focus, so follow_focus must also store the new focus
        // in the view it returns.
        EXPECT_EQ(view, view_at(c.size, c.expected, c.focus)) << c.name;
    }
}

// Over every cell in turn, in several sizes and both ways round: the focus and its neighbours are
// always in sight and never under a marker, and a step moves the view only when they would
// leave it.
TEST(TerminalView, TheFocusAndItsNeighboursAreAlwaysInSightAndNeverMarked) {
    // The sizes cover one hidden row, one hidden column, both at once, a 3 x 3 view that just
    // holds the focus and its neighbours, and terminals far wider than tall and far taller than
    // wide.
    const Size sizes[] = {{80, 24}, {79, 25}, {60, 20}, {40, 12}, {3, 3}, {200, 10}, {10, 60}};
    for (const Size size : sizes) {
        // The walk visits every cell row by row and then goes back from the last cell to the
        // first. Each move is one column, except at row ends, where the column jumps between 80
        // and 1.
        std::vector<CellPosition> walk;
        for (int row = 1; row <= text_rows; ++row) {
            for (int column = 1; column <= text_columns; ++column) walk.push_back({row, column});
        }
        for (int row = text_rows; row >= 1; --row) {
            for (int column = text_columns; column >= 1; --column) walk.push_back({row, column});
        }
        // One view is carried across the whole walk, so each result becomes the next previous
        // view.
        TerminalView view = view_at(size, {1, 1});
        for (const CellPosition focus : walk) {
            const TerminalView previous = view;
            view = follow_focus(previous, size.rows, size.columns, focus);
            // Neighbours off the picture are clamped onto its edge, so a focus on row 25 needs
            // only row 25 in sight, not a row 26 that no view can show.
            const auto in_sight = [&](const TerminalView& v, int row, int column) {
                row = std::clamp(row, 1, text_rows);
                column = std::clamp(column, 1, text_columns);
                return row >= v.top && row < v.top + v.rows && column >= v.left &&
                       column < v.left + v.columns;
            };
            // Checking the two diagonal corners is enough: the view is a rectangle, so if it holds
            // (row-1, column-1) and (row+1, column+1) it holds all nine cells of the block.
            const auto around_in_sight = [&](const TerminalView& v) {
                return in_sight(v, focus.row - 1, focus.column - 1) &&
                       in_sight(v, focus.row + 1, focus.column + 1);
            };
            ASSERT_TRUE(around_in_sight(view))
                << size.columns << "x" << size.rows << " at " << focus.row << "," << focus.column;
            // Only the column difference is tested. In this walk the row changes only where the
            // column jumps by 79, which counts as a jump.
            const bool step = std::abs(focus.column - previous.focus.column) <= 1;
            // A step whose whole block was already in sight must leave the corner where it was.
            if (step && around_in_sight(previous)) {
                ASSERT_EQ(view.top, previous.top);
                ASSERT_EQ(view.left, previous.left);
            }
            // Markers are placed in terminal cells, so the focus is turned into terminal
            // coordinates: with top 2, picture row 25 is terminal row 24.
            for (const EdgeMarker& marker : edge_markers(view)) {
                ASSERT_FALSE(marker.row == focus.row - view.top + 1 &&
                             marker.column == focus.column - view.left + 1)
                    << size.columns << "x" << size.rows << " at " << focus.row << ","
                    << focus.column;
            }
        }
    }
}

// Each case gives a view's corner and the markers edge_markers must return. Vectors compare
// element by element, so the order must be up, down, left, right.
TEST(TerminalView, MarksEachEdgeWithMoreBeyondIt) {
    struct Case {
        const char* name;
        Size size;
        Corner corner;
        std::vector<EdgeMarker> expected;
    };
    // Where the terminal has no spare room, markers sit on the view's own edge cells: 80 x 24 at
    // the top puts down in terminal cell 24,80. With spare room they move outside the view: 200 x
    // 24 puts up in column 81, just past the 80 columns shown, and 60 x 30 puts left and right in
    // row 26. In 40 x 12, right stands at 12,39 beside down at 12,40. Terminals of 2 rows or 2
    // columns get no markers.
    const Case cases[] = {
        {"80x24 at the top: down, on the last cell", {80, 24}, {1, 1}, {{24, 80, down}}},
        {"80x24 at the bottom: up", {80, 24}, {2, 1}, {{1, 80, up}}},
        {"79x25 at the left: right, on the last cell", {79, 25}, {1, 1}, {{25, 79, right}}},
        {"79x25 at the right: left", {79, 25}, {1, 2}, {{25, 1, left}}},
        {"40x12 in the middle: all four, right beside down",
         {40, 12},
         {2, 2},
         {{1, 40, up}, {12, 40, down}, {12, 1, left}, {12, 39, right}}},
        {"200x24: up and down in the spare column", {200, 24}, {2, 1}, {{1, 81, up}}},
        {"200x10 in the middle", {200, 10}, {5, 1}, {{1, 81, up}, {10, 81, down}}},
        {"60x30: left and right in the spare row",
         {60, 30},
         {1, 10},
         {{26, 1, left}, {26, 60, right}}},
        {"80x25: nothing hidden", {80, 25}, {1, 1}, {}},
        {"200x60: nothing hidden", {200, 60}, {1, 1}, {}},
        {"80x2: too small for markers", {80, 2}, {1, 1}, {}},
        {"2x25: too small for markers", {2, 25}, {1, 1}, {}},
    };
    for (const Case& c : cases) {
        // Only size and corner are set; the focus stays at its default.
        EXPECT_EQ(edge_markers(view_at(c.size, c.corner)), c.expected) << c.name;
    }
}

}  // namespace
