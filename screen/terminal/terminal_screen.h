// The terminal backend: the game in the terminal it was started from, when no window can be
// opened. A thread of its own reads keys at once and shows what changed every 10 ms.
#pragma once

#include <memory>

#include "screen/backend.h"

namespace screen {

// The terminal taken over (raw mode keeping Ctrl+C's signal, the alternate screen, the cursor
// hidden), or nullptr when standard input or output is no terminal. Open and close it from the
// same thread: that thread stops receiving SIGINT, SIGTERM, SIGHUP and SIGQUIT while it is open,
// so that their handler runs on the backend's thread, never beside its output. The handler gives
// the terminal back, then lets the signal end the process as it would have without it. At
// exit() the terminal is given back as well. Nothing is printed when opening fails.
std::unique_ptr<Backend> open_terminal_screen();

}  // namespace screen
