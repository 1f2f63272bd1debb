// One cell of the picture as a Windows console cell: the character its code page 437 glyph
// shows, and the console attribute of its two colours, whose 16 indexes are the palette's.
#pragma once

#include <windows.h>

#include "screen/text_terminal/terminal_cells.h"

CHAR_INFO console_cell(const TerminalCell& cell);
