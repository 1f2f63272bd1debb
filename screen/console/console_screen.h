// The console backend of Windows: the game in the console it was started from, when no window
// can be opened (a session without a desktop, such as SSH). A thread of its own reads key
// records at once and shows what changed every 10 ms.
#pragma once

#include <memory>

#include "screen/backend.h"

namespace screen {

// The console taken over, or nullptr when standard input or output is no console. The game
// draws in a screen buffer of its own with the 16 colours set exactly, so the console's own
// buffer, its contents, colours, modes and cursor are untouched, and all of it is given back on
// close, at exit(), and on Ctrl+C, Ctrl+Break and the closing of the console, which then end
// the process as they would have. Nothing is printed when opening fails.
std::unique_ptr<Backend> open_console_screen();

}  // namespace screen
