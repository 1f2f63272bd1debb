// Brings a terminal's screen to show the cells: the bytes that write, from the top left, the
// cells that changed since the last paint and fit in the terminal, as UTF-8 characters with
// 24-bit colours or the nearest of the 16 ANSI colours.
#pragma once

#include <string>

#include "screen/terminal_cells.h"

enum class ColourDepth { ansi16, true_colour };

// 24-bit colour where COLORTERM says the terminal has it ("truecolor" or "24bit").
ColourDepth colour_depth_of(const char* colorterm);

// The UTF-8 of the character a code page 437 code shows; codes 0 and 255 (blank glyphs) as a
// space.
std::string utf8_of_code(std::uint8_t code);

class TerminalPainter {
  public:
    explicit TerminalPainter(ColourDepth depth) : depth_(depth) {}

    // Appends to out what makes a terminal of this size show the cells. The first paint, a
    // paint after forget() and a paint for a new size clear the terminal and write every cell.
    void paint(const TerminalCells& cells, int terminal_rows, int terminal_columns,
               std::string& out);
    // What the terminal shows is no longer known.
    void forget() { known_ = false; }

  private:
    void write_cell(int row, int column, const TerminalCell& cell, std::string& out);
    void set_colours(const TerminalCell& cell, std::string& out);

    ColourDepth depth_;
    bool known_ = false;
    int rows_ = 0;
    int columns_ = 0;
    TerminalCells shown_{};
    // Where the next character goes (1-based), 0 when not known; the colours in effect, -1
    // when not known.
    int cursor_row_ = 0;
    int cursor_column_ = 0;
    int foreground_ = -1;
    int background_ = -1;
};
