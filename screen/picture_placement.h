// Where the 640 x 350 picture stands on the window's surface. In a window it fills it one to
// one; in full screen it stands 65 lines from the top of a 640 x 480 display, and that display
// is scaled by the largest whole factor that fits the screen and centred, so pixels stay square.
#pragma once

#include <algorithm>

#include "screen/model/text_screen.h"

struct PicturePlacement {
    int scale;
    int x;
    int y;
};

inline constexpr int full_screen_width = 640;
inline constexpr int full_screen_height = 480;
inline constexpr int full_screen_picture_top = 65;

constexpr PicturePlacement place_picture(int surface_width, int surface_height, bool full_screen) {
    if (!full_screen) return {1, 0, 0};
    const int scale = std::max(
        1, std::min(surface_width / full_screen_width, surface_height / full_screen_height));
    const int left = (surface_width - full_screen_width * scale) / 2;
    const int top = (surface_height - full_screen_height * scale) / 2;
    return {scale, left, top + full_screen_picture_top * scale};
}
