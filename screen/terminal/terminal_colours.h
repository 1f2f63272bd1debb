// The colour depth of the terminal the game was started from, from COLORTERM, TERM, TMUX, STY
// and the terminfo entry TERM names. Reads the terminfo database; prints nothing.
#pragma once

#include "screen/text_terminal/terminal_painter.h"

ColourDepth colour_depth_of_this_terminal();
