// What a terminal shows for each 8 x 14 cell of the picture: a code page 437 glyph and its two
// colours, recovered from the pixels, since the picture keeps colours and no glyph codes.
#pragma once

#include <array>
#include <cstdint>

#include "screen/model/text_screen.h"

struct TerminalCell {
    std::uint8_t code = ' ';
    std::uint8_t foreground = 0;
    std::uint8_t background = 0;
    friend bool operator==(const TerminalCell&, const TerminalCell&) = default;
};

using TerminalCells = std::array<TerminalCell, text_rows * text_columns>;

// The cell at row 1-25, column 1-80, given the text screen's background colour:
// - pixels in two colours that form a glyph: that glyph, its set pixels the foreground. Where
//   the pattern is a glyph both ways round (• and ◘, ▀ and ▄), the reading whose background is
//   the screen's background wins;
// - pixels of one colour: a space when it is the background, otherwise the full block (219) in
//   that colour on that colour, which stays solid where a terminal's block leaves gaps;
// - anything else, which printing never draws: the same as one colour, with the colour that
//   most of the pixels have.
TerminalCell recover_cell(const TextScreen::Picture& picture, int row, int column, int background);

// The cells of the whole picture, converted again only where their pixels changed.
class CellReader {
public:
    // Reads the cells that overlap the pixel rows (all of them the first time, or when the
    // background changed) and converts those whose pixels differ from the last conversion.
    void update(const TextScreen::Picture& picture, DirtyRows rows, int background);
    const TerminalCells& cells() const { return cells_; }

private:
    TextScreen::Picture converted_{};  // each cell's pixels as they were last converted
    TerminalCells cells_{};
    int background_ = -1;  // of the last update; -1 before the first
};
