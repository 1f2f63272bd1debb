// Where the Windows window stands: its outer rectangle, frame included, from the size its client
// area must have at the display's scale. Apart from Windows' calls, so that it holds anywhere.
#pragma once

#include <algorithm>

#include "screen/picture_scaling.h"

namespace screen {

// A rectangle as Windows gives one: right and bottom just past it.
struct WindowRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    constexpr int width() const { return right - left; }
    constexpr int height() const { return bottom - top; }
    friend bool operator==(const WindowRect&, const WindowRect&) = default;
};

// Half, rounded down also below zero, so that the odd pixel falls on the same side on a monitor
// left of or above the main one, at negative coordinates.
constexpr int half_down(int value) {
    return value >= 0 ? value / 2 : -((1 - value) / 2);
}

// The window whose client area has that size and stands in the middle of the area (the
// desktop's free area), the frame reaching around it as far as `frame` says (AdjustWindowRectEx
// of an empty rectangle: left and top at most 0). A window taller or wider than the area keeps
// its caption and its left edge inside it.
constexpr WindowRect window_centring_client(WindowRect area, PixelSize client, WindowRect frame) {
    const int left =
        std::max(area.left + half_down(area.width() - client.width), area.left - frame.left);
    const int top =
        std::max(area.top + half_down(area.height() - client.height), area.top - frame.top);
    return {left + frame.left, top + frame.top, left + client.width + frame.right,
            top + client.height + frame.bottom};
}

// The window whose client area has that size, centred where `outer` is: `outer` itself when it
// has that size already. For a change of scale, where the rectangle Windows suggests may be a
// pixel off the exact size.
constexpr WindowRect window_resized(WindowRect outer, PixelSize client, WindowRect frame) {
    const int width = client.width + frame.width();
    const int height = client.height + frame.height();
    const int left = outer.left + half_down(outer.width() - width);
    const int top = outer.top + half_down(outer.height() - height);
    return {left, top, left + width, top + height};
}

}  // namespace screen
