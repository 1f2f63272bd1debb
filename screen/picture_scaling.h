// How a scaled display shows the 640 x 350 picture: the size the desktop's scale gives it, and
// the picture drawn sharply at any size at least its own. A device pixel wholly inside one
// picture pixel takes that pixel's exact colour; only one that straddles an edge blends the two
// (or four) pixels it covers, by how much of it each covers. At whole factors each picture pixel
// is a uniform square.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "screen/model/text_screen.h"
#include "screen/pixel_colours.h"

namespace screen {

// Device pixels per logical pixel, as a fraction: 150 % is 3/2. Never below 1: a picture drawn
// smaller than its own pixels would lose them.
struct DisplayScale {
    int numerator = 1;
    int denominator = 1;
    friend bool operator==(const DisplayScale&, const DisplayScale&) = default;
};

constexpr DisplayScale reduced(int numerator, int denominator) {
    if (numerator < denominator) return {};
    int a = numerator;
    int b = denominator;
    while (b != 0) {
        const int r = a % b;
        a = b;
        b = r;
    }
    return {numerator / a, denominator / a};
}

// The scale of a display of that many dots per inch, 96 being 100 %; 100 % when dpi is unknown
// (0 or less).
constexpr DisplayScale scale_of_dpi(int dpi) {
    return dpi > 0 ? reduced(dpi, 96) : DisplayScale{};
}

// The scale an X11 desktop states as its Xft.dpi resource, rounded to the nearest quarter.
DisplayScale scale_of_xft_dpi(double dpi);

// The scale of a page's devicePixelRatio, kept to a thousandth (2.625 is 21/8).
DisplayScale scale_of_pixel_ratio(double ratio);

struct PixelSize {
    int width = 0;
    int height = 0;
    friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

// A length in picture pixels at that scale, in device pixels, halves rounded up.
constexpr int scaled_length(int length, DisplayScale scale) {
    return (2 * length * scale.numerator + scale.denominator) / (2 * scale.denominator);
}

// The window's client area at that scale: 640 x 350 times the scale.
constexpr PixelSize scaled_picture_size(DisplayScale scale) {
    return {scaled_length(screen_width, scale), scaled_length(screen_height, scale)};
}

// The smallest whole factor at least the scale: the enlargement a sharp reduction starts from.
constexpr int whole_factor(DisplayScale scale) {
    return (scale.numerator + scale.denominator - 1) / scale.denominator;
}

// Draws rows of the picture into 32-bit pixels at a fixed device size, bringing up to date only
// the device rows that changed picture rows reach (with the edge rows they share).
class PictureScaler {
public:
    // The device size; each side at least the picture's own.
    explicit PictureScaler(PixelSize size);

    PixelSize size() const { return size_; }

    // The device rows that picture rows [rows.first, rows.last) reach.
    DirtyRows device_rows(DirtyRows rows) const;

    // Draws the device rows that the picture's rows reach into out, whose row y starts at
    // out + y * pitch bytes, and returns them.
    DirtyRows draw(const TextScreen::Picture& picture, DirtyRows rows, const PixelColours& colours,
                   std::uint8_t* out, std::ptrdiff_t pitch);

private:
    // One device pixel along an axis: the first picture pixel it covers, and how much of it, in
    // 256ths, falls on the next one (0 when it lies wholly in the first).
    struct Span {
        int first;
        int next_share;
    };
    static std::vector<Span> spans(int device, int picture);

    void scale_row(const std::uint8_t* numbers, const PixelColours& colours, std::uint32_t* out);

    PixelSize size_;
    int whole_ = 0;  // the factor on both axes when it is whole, otherwise 0
    std::vector<Span> columns_;
    std::vector<Span> rows_;
    std::vector<std::uint32_t> row_pixels_;   // one picture row in the window's colours
    std::vector<std::uint32_t> scaled_rows_;  // picture rows scaled across, one per picture row
};

}  // namespace screen
