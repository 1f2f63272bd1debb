#include "screen/console/console_cells.h"

#include "screen/model/font.h"

CHAR_INFO console_cell(const TerminalCell& cell) {
    CHAR_INFO result{};
    // Codes 0 and 255 are blank glyphs; the console shows a space for them.
    const bool blank = cell.code == 0 || cell.code == 255;
    result.Char.UnicodeChar = blank ? L' ' : static_cast<WCHAR>(font::unicode_of[cell.code]);
    result.Attributes = static_cast<WORD>((cell.foreground & 15) | (cell.background & 15) << 4);
    return result;
}
