#include "screen/text_terminal/terminal_view.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr std::uint8_t up_marker = 30;
constexpr std::uint8_t down_marker = 31;
constexpr std::uint8_t left_marker = 17;
constexpr std::uint8_t right_marker = 16;

// Below this many rows or columns the view keeps only the focus in sight, and shows no markers.
constexpr int smallest_full_view = 3;

// The first of `count` lines out of `total` to show, moved from `previous_first` as little as it
// takes to show line `focus` and the lines next to it.
int follow_along(int previous_first, int count, int total, int focus) {
    const int margin = count >= smallest_full_view ? 1 : 0;
    const int lowest = std::max(1, focus - margin);
    const int highest = std::min(total, focus + margin);
    int first = std::clamp(previous_first, 1, total - count + 1);
    if (lowest < first) first = lowest;
    if (highest > first + count - 1) first = highest - count + 1;
    return first;
}

}  // namespace

TerminalView follow_focus(const TerminalView& previous, int terminal_rows, int terminal_columns,
                          CellPosition focus) {
    TerminalView view;
    view.terminal_rows = terminal_rows;
    view.terminal_columns = terminal_columns;
    view.rows = std::clamp(terminal_rows, 1, text_rows);
    view.columns = std::clamp(terminal_columns, 1, text_columns);
    view.focus = focus;
    const bool step = std::abs(focus.row - previous.focus.row) <= 1 &&
                      std::abs(focus.column - previous.focus.column) <= 1;
    view.top = follow_along(step ? previous.top : 1, view.rows, text_rows, focus.row);
    view.left = follow_along(step ? previous.left : 1, view.columns, text_columns, focus.column);
    return view;
}

std::vector<EdgeMarker> edge_markers(const TerminalView& view) {
    std::vector<EdgeMarker> markers;
    if (view.terminal_rows < smallest_full_view || view.terminal_columns < smallest_full_view) {
        return markers;
    }
    const bool more_above = view.top > 1;
    const bool more_below = view.top + view.rows - 1 < text_rows;
    const bool more_left = view.left > 1;
    const bool more_right = view.left + view.columns - 1 < text_columns;
    // A terminal wider than the picture has hidden rows at most, and room for their markers
    // beside it; one taller than the picture, room under it for those of hidden columns.
    const int side = view.terminal_columns > view.columns ? view.columns + 1 : view.columns;
    const int foot = view.terminal_rows > view.rows ? view.rows + 1 : view.rows;
    if (more_above) markers.push_back({1, side, up_marker});
    if (more_below) markers.push_back({view.rows, side, down_marker});
    if (more_left) markers.push_back({foot, 1, left_marker});
    if (more_right) {
        markers.push_back({foot, more_below ? view.columns - 1 : view.columns, right_marker});
    }
    return markers;
}
