// Reading the game's 640 x 350 picture back from a screen at any scale: what each picture pixel
// shows, whether whole factors keep every picture pixel a uniform square, and the text screens
// as the font draws them.
#pragma once

#include <string>
#include <vector>

#include "screen/picture_scaling.h"
#include "tests/e2e/x11_session.h"

namespace e2e {

inline constexpr int picture_width_px = 640;
inline constexpr int picture_height_px = 350;

// The picture seen from (left, top) of device pixels at the scale, read back at its own size:
// picture pixel (x, y) is device pixel (floor((x + 0.5) s), floor((y + 0.5) s)), which lies
// inside it at whole scales and at 1.5, however its edges are blended.
Picture picture_at_centres(const Picture& device, int left, int top, screen::DisplayScale scale);

// How many picture pixels, seen from (left, top) of device pixels enlarged by the factor, are
// not a uniform factor x factor square.
int uneven_squares(const Picture& device, int left, int top, int factor);

// The 640 x 350 pixels of these text rows from row 1, in white on black, blanks elsewhere.
std::vector<Rgb> text_pixels(const std::vector<std::string>& rows);

// How many pixels of the picture, from (left, top), differ from the expected 640 x 350 ones.
int mismatches(const Picture& picture, int left, int top, const std::vector<Rgb>& expected);

}  // namespace e2e
