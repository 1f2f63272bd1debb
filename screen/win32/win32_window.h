// The window backend of Windows: a Win32 window of 640 x 350 times its monitor's scale drawn with
// GDI, owned by a thread of its own, which turns keyboard messages into keys at once and shows
// what changed in the picture every 10 ms.
#pragma once

#include <memory>

#include "screen/backend.h"

namespace screen {

// The open window, or nullptr when none can be opened: on a window station without a visible
// desktop (a service, or an SSH session), or when Windows refuses the window. Nothing is shown
// either way.
std::unique_ptr<Backend> open_win32_window();

}  // namespace screen
