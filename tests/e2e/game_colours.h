// The colours the game's window shows, as the end-to-end tests read them back.
#pragma once

#include "tests/e2e/x11_session.h"

namespace e2e {

inline constexpr Rgb black{0, 0, 0};
inline constexpr Rgb dark_grey{85, 85, 85};
inline constexpr Rgb light_blue{85, 85, 255};
inline constexpr Rgb light_green{85, 255, 85};
inline constexpr Rgb light_cyan{85, 255, 255};
inline constexpr Rgb light_red{255, 85, 85};
inline constexpr Rgb light_magenta{255, 85, 255};
inline constexpr Rgb yellow{255, 255, 85};
inline constexpr Rgb white{255, 255, 255};

}  // namespace e2e
