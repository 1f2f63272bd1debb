// The window backend: an SDL2 window of 640 x 350 owned by a thread of its own, which turns
// window events into keys at once and shows what changed in the picture every 10 ms.
#pragma once

#include <memory>

#include "screen/backend.h"

namespace screen {

// The open window, or nullptr when no window can be opened (no display, or SDL fails).
// Nothing is printed either way.
std::unique_ptr<Backend> open_sdl_window();

}  // namespace screen
