/*
 * Reads the scaled game window back as its 640 x 350 picture and compares it with the font.
 * picture_at_centres samples one device pixel inside each picture pixel, uneven_squares counts
 * picture pixels whose factor x factor block is not one colour, and text_pixels renders text rows
 * into an expected picture. mismatches compares a region of a picture with that vector, which uses
 * the same row-major order, y * 640 + x.
 */
#include "tests/e2e/scaled_picture.h"

#include "screen/model/font.h"

namespace e2e {

namespace {

constexpr Rgb black{0, 0, 0};
constexpr Rgb white{255, 255, 255};

// The device pixel along an axis inside picture pixel p: floor((p + 0.5) n / d).
int centre(int p, screen::DisplayScale scale) {
    // Doubling both sides keeps this in integers. At 3/2, pixel 1 gives 3 * 3 / 4 = 2 and pixel 2
    // gives 5 * 3 / 4 = 3.
    return (2 * p + 1) * scale.numerator / (2 * scale.denominator);
}

}  // namespace

Picture picture_at_centres(const Picture& device, int left, int top, screen::DisplayScale scale) {
    std::vector<Rgb> pixels;
    pixels.reserve(static_cast<std::size_t>(picture_width_px * picture_height_px));
    for (int y = 0; y < picture_height_px; ++y) {
        for (int x = 0; x < picture_width_px; ++x) {
            // Rows outer, columns inner, so pixels fill in the row-major order text_pixels and
            // mismatches index by.
            pixels.push_back(device.at(left + centre(x, scale), top + centre(y, scale)));
        }
    }
    return Picture(picture_width_px, picture_height_px, std::move(pixels));
}

int uneven_squares(const Picture& device, int left, int top, int factor) {
    int count = 0;
    for (int y = 0; y < picture_height_px; ++y) {
        for (int x = 0; x < picture_width_px; ++x) {
            const int x0 = left + x * factor;
            const int y0 = top + y * factor;
            const Rgb first = device.at(x0, y0);
            bool even = true;
            // The && even test stops each square at its first differing device pixel, so an uneven
            // square adds exactly one to count.
            for (int dy = 0; dy < factor && even; ++dy) {
                for (int dx = 0; dx < factor && even; ++dx) {
                    even = device.at(x0 + dx, y0 + dy) == first;
                }
            }
            if (!even) ++count;
        }
    }
    return count;
}

std::vector<Rgb> text_pixels(const std::vector<std::string>& rows) {
    std::vector<Rgb> pixels(static_cast<std::size_t>(picture_width_px * picture_height_px), black);
    for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
        for (int column = 0; column < static_cast<int>(rows[row].size()); ++column) {
            const auto code = static_cast<unsigned char>(rows[row][column]);
            for (int y = 0; y < cell_height_px; ++y) {
                for (int x = 0; x < cell_width_px; ++x) {
                    // 0x80 >> x tests column x of the glyph row, with the top bit as the leftmost
                    // pixel; code is an unsigned byte, so characters above 127 index glyphs
                    // without going negative.
                    if ((font::glyphs[code][y] & (0x80 >> x)) == 0) continue;
                    const int px = column * cell_width_px + x;
                    const int py = row * cell_height_px + y;
                    pixels[static_cast<std::size_t>(py * picture_width_px + px)] = white;
                }
            }
        }
    }
    return pixels;
}

int mismatches(const Picture& picture, int left, int top, const std::vector<Rgb>& expected) {
    int count = 0;
    for (int y = 0; y < picture_height_px; ++y) {
        for (int x = 0; x < picture_width_px; ++x) {
            // Any colour difference counts, however small, so a blended edge shows up as a
            // mismatch.
            if (picture.at(left + x, top + y) !=
                expected[static_cast<std::size_t>(y * picture_width_px + x)]) {
                ++count;
            }
        }
    }
    return count;
}

}  // namespace e2e
