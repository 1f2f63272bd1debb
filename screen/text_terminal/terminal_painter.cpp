/*
 * Builds the bytes that make a terminal show a view of the cells. paint either clears and rewrites
 * everything (first paint, after forget(), or a new terminal size) or writes only the terminal
 * cells that differ from shown_, its copy of what the terminal holds. Edge markers are settled
 * first, because the cell loop reads markers_. Each cell write goes through write_cell, which
 * emits a cursor move only when the cursor is not already there and a colour change only when the
 * colours differ from foreground_ and background_. Those fields are kept current so that runs of
 * cells cost no escape sequences.
 */
#include "screen/text_terminal/terminal_painter.h"

#include <algorithm>
#include <array>

#include "screen/model/font.h"
#include "screen/model/palette.h"

namespace {

// The ANSI colour number (0-7, plus 8 for the bright ones) of each palette colour: the palette
// is in the PC's order (blue first), ANSI in red-first order.
constexpr std::array<int, 16> ansi_of_palette{0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

void append_number(std::string& out, int number) {
    out += std::to_string(number);
}

void append_ansi(std::string& out, int colour, int normal_base, int bright_base) {
    // Example: palette colour 4 maps to ANSI 1, giving 31 as a foreground; colour 12 maps to ANSI
    // 9, giving 90 + 1 = 91.
    const int ansi = ansi_of_palette[static_cast<std::size_t>(colour)];
    append_number(out, ansi < 8 ? normal_base + ansi : bright_base + ansi - 8);
}

// Writes the SGR direct-colour form selector;2;r;g;b, such as 38;2;r;g;b for a foreground.
void append_rgb(std::string& out, int colour, int selector) {
    const Rgb& rgb = palette[static_cast<std::size_t>(colour)];
    append_number(out, selector);
    out += ";2;";
    append_number(out, rgb.red);
    out += ';';
    append_number(out, rgb.green);
    out += ';';
    append_number(out, rgb.blue);
}

// C0 controls, DEL and C1 controls would make the terminal act rather than show a glyph.
bool is_control(char32_t character) {
    return character < 0x20 || (character >= 0x7f && character <= 0x9f);
}

}  // namespace

ColourDepth colour_depth_of(const TerminalColourTraits& traits) {
    const std::string_view term = traits.term;
    const bool linux_console = term == "linux" || term.starts_with("linux-");
    // Example: TERM=screen-256color with TMUX set and STY unset is taken for tmux, so the
    // true-colour checks below decide.
    const bool gnu_screen =
        (term == "screen" || term.starts_with("screen.") || term.starts_with("screen-")) &&
        (traits.inside_screen || !traits.inside_tmux);
    if (linux_console || gnu_screen) return ColourDepth::ansi16;
    // 16777216 colours: a terminfo entry claiming at least this many is taken as direct colour.
    constexpr int direct_colours = 1 << 24;
    const bool said = traits.colorterm == "truecolor" || traits.colorterm == "24bit" ||
                      traits.terminfo_rgb || traits.terminfo_colours >= direct_colours ||
                      term.ends_with("-direct") || term.ends_with("-truecolor");
    return said ? ColourDepth::true_colour : ColourDepth::ansi16;
}

std::string utf8_of_code(std::uint8_t code) {
    char32_t character = font::unicode_of[code];
    // Any code whose character is a control character is written as a space, so the terminal never
    // acts on it.
    if (code == 255 || is_control(character)) character = U' ';
    std::string out;
    // Standard UTF-8 by length; for example 0x2591 is below 0x10000, so it becomes E2 96 91.
    if (character < 0x80) {
        out += static_cast<char>(character);
    } else if (character < 0x800) {
        out += static_cast<char>(0xc0 | (character >> 6));
        out += static_cast<char>(0x80 | (character & 0x3f));
    } else if (character < 0x10000) {
        out += static_cast<char>(0xe0 | (character >> 12));
        out += static_cast<char>(0x80 | ((character >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (character & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (character >> 18));
        out += static_cast<char>(0x80 | ((character >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((character >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (character & 0x3f));
    }
    return out;
}

void TerminalPainter::paint(const TerminalCells& cells, const TerminalView& view,
                            std::string& out) {
    // A new terminal size discards everything shown, since the old bytes no longer line up with
    // shown_.
    const bool redraw = !known_ || view.terminal_rows != view_.terminal_rows ||
                        view.terminal_columns != view_.terminal_columns;
    const bool moved = redraw || view != view_;
    view_ = view;
    if (redraw) {
        // Default colours for the part of a larger terminal that shows no cell.
        out += "\x1b[0m\x1b[2J";
        known_ = true;
        // A cursor row of 0 forces the first write to position the cursor; -1 colours force the
        // first SGR.
        cursor_row_ = 0;
        foreground_ = -1;
        background_ = -1;
    }
    // Markers must be settled before the loop, which paints the view's own marker cells from
    // markers_.
    if (moved) show_markers(redraw, out);
    for (int row = 1; row <= view.rows; ++row) {
        for (int column = 1; column <= view.columns; ++column) {
            // top and left are 1-based picture positions; for example top 3, left 5 and terminal
            // cell (1,1) give picture index 2 * text_columns + 4.
            const auto picture_cell = static_cast<std::size_t>((view.top + row - 2) * text_columns +
                                                               view.left + column - 2);
            TerminalCell wanted = cells[picture_cell];
            for (const EdgeMarker& marker : markers_) {
                if (marker.row == row && marker.column == column) {
                    // A marker on a view cell replaces the picture's cell there.
                    wanted = {marker.code, marker_foreground, marker_background};
                }
            }
            const auto at = static_cast<std::size_t>((row - 1) * text_columns + column - 1);
            // shown_ is indexed by terminal cell, so a moved view rewrites only the terminal cells
            // whose content actually changes.
            if (!redraw && shown_[at] == wanted) continue;
            write_cell(row, column, wanted, out);
            shown_[at] = wanted;
        }
    }
}

// Takes the view's markers; writes those that stand outside the view, and gives the cells of
// those that no longer do back to the terminal's default colours. Markers on the view's own
// cells are written with the cells.
void TerminalPainter::show_markers(bool redraw, std::string& out) {
    std::vector<EdgeMarker> markers = edge_markers(view_);
    const auto outside = [&](const EdgeMarker& marker) {
        return marker.row > view_.rows || marker.column > view_.columns;
    };
    const auto among = [](const std::vector<EdgeMarker>& list, const EdgeMarker& marker) {
        return std::find(list.begin(), list.end(), marker) != list.end();
    };
    if (!redraw) {
        // Markers inside the view need no erasing here: the cell loop repaints those cells from
        // the picture.
        for (const EdgeMarker& old : markers_) {
            if (outside(old) && !among(markers, old)) erase_cell(old.row, old.column, out);
        }
    }
    for (const EdgeMarker& marker : markers) {
        if (outside(marker) && (redraw || !among(markers_, marker))) {
            write_cell(marker.row, marker.column,
                       {marker.code, marker_foreground, marker_background}, out);
        }
    }
    markers_ = std::move(markers);
}

void TerminalPainter::write_cell(int row, int column, const TerminalCell& cell, std::string& out) {
    move_cursor(row, column, out);
    set_colours(cell, out);
    out += utf8_of_code(cell.code);
    note_written(row, column);
}

void TerminalPainter::erase_cell(int row, int column, std::string& out) {
    move_cursor(row, column, out);
    // The reset leaves the terminal's colours at their defaults, which match no palette index, so
    // both are marked unknown.
    out += "\x1b[0m ";
    foreground_ = -1;
    background_ = -1;
    note_written(row, column);
}

void TerminalPainter::note_written(int row, int column) {
    // After the last column the terminal waits to wrap: the next cell is placed explicitly.
    cursor_row_ = column < view_.terminal_columns ? row : 0;
    cursor_column_ = column + 1;
}

void TerminalPainter::move_cursor(int row, int column, std::string& out) {
    // A cell written right after its left neighbour needs no move sequence.
    if (row == cursor_row_ && column == cursor_column_) return;
    out += "\x1b[";
    append_number(out, row);
    out += ';';
    append_number(out, column);
    // CUP with 1-based row and column.
    out += 'H';
}

void TerminalPainter::set_colours(const TerminalCell& cell, std::string& out) {
    const bool foreground_changes = cell.foreground != foreground_;
    const bool background_changes = cell.background != background_;
    // Both colours go into a single SGR, joined by ';' only when both change.
    if (!foreground_changes && !background_changes) return;
    out += "\x1b[";
    if (foreground_changes) {
        if (depth_ == ColourDepth::true_colour) {
            append_rgb(out, cell.foreground, 38);
        } else {
            append_ansi(out, cell.foreground, 30, 90);
        }
        if (background_changes) out += ';';
    }
    if (background_changes) {
        if (depth_ == ColourDepth::true_colour) {
            append_rgb(out, cell.background, 48);
        } else {
            append_ansi(out, cell.background, 40, 100);
        }
    }
    out += 'm';
    foreground_ = cell.foreground;
    background_ = cell.background;
}
