// The one place that knows every backend of each platform and which one to try first.
#include "screen/backend.h"

#if defined(_WIN32)
#include "screen/console/console_screen.h"
#include "screen/win32/win32_window.h"
#elif defined(__EMSCRIPTEN__)
#include "screen/web/web_page.h"
#else
#include "screen/sdl/sdl_window.h"
#include "screen/terminal/terminal_screen.h"
#endif

namespace screen {

#if defined(_WIN32)
// The window where the desktop can show it, else the console the game was started from.
std::unique_ptr<Backend> open_platform_backend() {
    if (auto window = open_win32_window()) return window;
    return open_console_screen();
}
#elif defined(__EMSCRIPTEN__)
// In a browser the game always has its page.
std::unique_ptr<Backend> open_platform_backend() {
    return open_web_page();
}
#else
// The window when a display takes it, else the terminal the game was started from.
std::unique_ptr<Backend> open_platform_backend() {
    if (auto window = open_sdl_window()) return window;
    return open_terminal_screen();
}
#endif

}  // namespace screen
