// Brings a terminal's screen to show the cells: the bytes that write, from the top left, the
// part of the cells a view of the terminal's size shows where it changed since the last paint,
// as UTF-8 characters with 24-bit colours or the nearest of the 16 ANSI colours.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "screen/text_terminal/terminal_cells.h"
#include "screen/text_terminal/terminal_view.h"

enum class ColourDepth { ansi16, true_colour };

// What a terminal tells of its colours: its environment and its terminfo entry.
struct TerminalColourTraits {
    std::string_view colorterm;  // COLORTERM, empty when unset
    std::string_view term;       // TERM, empty when unset
    bool inside_tmux = false;    // TMUX is set
    bool inside_screen = false;  // STY, set by GNU screen, is set
    int terminfo_colours = -1;   // the entry's `colors`, -1 without an entry
    bool terminfo_rgb = false;   // the entry's RGB or Tc flag
};

// 24-bit colour where the terminal says it has it: COLORTERM "truecolor" or "24bit", a
// terminfo entry with the RGB or Tc flag or 2^24 colours, or a TERM ending in -direct or
// -truecolor. The Linux console (TERM=linux...) and GNU screen have 16 colours whatever
// COLORTERM, inherited from elsewhere, says; TERM=screen... is taken for GNU screen unless only
// tmux, which uses the same names, says it is there.
ColourDepth colour_depth_of(const TerminalColourTraits& traits);

// The UTF-8 of the character a code page 437 code shows; codes 0 and 255 (blank glyphs) as a
// space.
std::string utf8_of_code(std::uint8_t code);

class TerminalPainter {
public:
    explicit TerminalPainter(ColourDepth depth) : depth_(depth) {}

    // Appends to out what makes the terminal show the view's part of the cells and its edge
    // markers. The first paint, a paint after forget() and a paint for a new terminal size clear
    // the terminal and write every cell; a view moved in the same terminal rewrites only the
    // terminal cells whose character or colours it changes.
    void paint(const TerminalCells& cells, const TerminalView& view, std::string& out);
    // What the terminal shows is no longer known.
    void forget() { known_ = false; }

private:
    void show_markers(bool redraw, std::string& out);
    void write_cell(int row, int column, const TerminalCell& cell, std::string& out);
    void erase_cell(int row, int column, std::string& out);
    void move_cursor(int row, int column, std::string& out);
    void note_written(int row, int column);
    void set_colours(const TerminalCell& cell, std::string& out);

    ColourDepth depth_;
    bool known_ = false;
    TerminalView view_;  // of the last paint
    std::vector<EdgeMarker> markers_;
    // What each terminal cell of the view shows, row by row with rows of text_columns cells.
    TerminalCells shown_{};
    // Where the next character goes (1-based), 0 when not known; the colours in effect, -1
    // when not known.
    int cursor_row_ = 0;
    int cursor_column_ = 0;
    int foreground_ = -1;
    int background_ = -1;
};
