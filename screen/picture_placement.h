// Where the 640 x 350 picture stands on the window's surface, and at what size in device pixels.
// In a window it fills the client area, which is the picture's size times the display's scale.
// In full screen it stands 65 lines from the top of a 640 x 480 display, and that display is
// scaled by the largest whole factor that fits the screen's device pixels and centred, so that
// pixels stay square.
#pragma once

#include <algorithm>

#include "screen/model/text_screen.h"
#include "screen/picture_scaling.h"

namespace screen {

struct PicturePlacement {
    int x;
    int y;
    PixelSize size;
};

inline constexpr int full_screen_width = 640;
inline constexpr int full_screen_height = 480;
inline constexpr int full_screen_picture_top = 65;

constexpr PicturePlacement place_picture(int surface_width, int surface_height, bool full_screen,
                                         DisplayScale scale = {}) {
    if (!full_screen) return {0, 0, scaled_picture_size(scale)};
    const int factor = std::max(
        1, std::min(surface_width / full_screen_width, surface_height / full_screen_height));
    const int left = (surface_width - full_screen_width * factor) / 2;
    const int top = (surface_height - full_screen_height * factor) / 2;
    return {left,
            top + full_screen_picture_top * factor,
            {screen_width * factor, screen_height * factor}};
}

}  // namespace screen
