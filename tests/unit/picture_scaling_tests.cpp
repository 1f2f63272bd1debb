/*
 * Tests how a display scale is read from dots per inch, Xft.dpi or a pixel ratio, and how that
 * scale sets the client area, the whole factor and where the 640 by 350 picture is placed,
 * windowed and full screen. They then draw random pictures through `PictureScaler` at each scale
 * from 100 % to 300 % into 32-bit buffers holding the palette as RGB. The checks are: each device
 * pixel wholly inside one picture pixel gets that pixel's exact colour, and edge pixels lie
 * between their neighbours' colours. Redrawing only changed rows must match a fresh whole drawing,
 * and no changed rows must draw nothing.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "screen/model/palette.h"
#include "screen/picture_placement.h"
#include "screen/picture_scaling.h"

namespace {

using screen::DisplayScale;
using screen::PixelSize;

// Client sizes are the 640 by 350 picture times the scale, with a half pixel rounded up (125 %
// gives 437.5, expected 438). The cases also expect the whole factor to round up to the next
// integer: 125 % to 175 % give 2 and 250 % gives 3. In a window exactly the client size, the
// picture fills it from the origin.
TEST(DisplayScaleRule, GivesTheClientAreaAndWholeFactorOfEachScale) {
    struct Case {
        int percent;
        PixelSize client;
        int whole_factor;
    };
    const Case cases[] = {
        {100, {640, 350}, 1},  {125, {800, 438}, 2},  {150, {960, 525}, 2},   {175, {1120, 613}, 2},
        {200, {1280, 700}, 2}, {250, {1600, 875}, 3}, {300, {1920, 1050}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.percent) + " %");
        // Integer division turns the percent into dots per inch, e.g. 125 gives 120 and 175 gives
        // 168.
        const DisplayScale scale = screen::scale_of_dpi(96 * c.percent / 100);
        EXPECT_EQ(screen::scaled_picture_size(scale), c.client);
        EXPECT_EQ(screen::whole_factor(scale), c.whole_factor);
        const auto place = screen::place_picture(c.client.width, c.client.height, false, scale);
        EXPECT_EQ(place.x, 0);
        EXPECT_EQ(place.y, 0);
        EXPECT_EQ(place.size, c.client);
    }
}

// Xft.dpi goes to the nearest quarter of 96: 110 / 96 ≈ 1.15 gives 5/4 and 168 / 96 = 1.75 gives
// 7/4. A pixel ratio keeps finer fractions (2.625 gives 21/8). Zero, values below 1 and NaN all
// give 1/1.
TEST(DisplayScaleRule, ReadsDotsPerInchXftDpiAndPixelRatios) {
    struct Case {
        std::string what;
        DisplayScale scale;
        DisplayScale expected;
    };
    const Case cases[] = {
        {"96 dpi", screen::scale_of_dpi(96), {1, 1}},
        {"120 dpi", screen::scale_of_dpi(120), {5, 4}},
        {"144 dpi", screen::scale_of_dpi(144), {3, 2}},
        {"192 dpi", screen::scale_of_dpi(192), {2, 1}},
        {"unknown dpi", screen::scale_of_dpi(0), {1, 1}},
        {"72 dpi, below 100 %", screen::scale_of_dpi(72), {1, 1}},
        {"Xft.dpi 96", screen::scale_of_xft_dpi(96), {1, 1}},
        {"Xft.dpi 144", screen::scale_of_xft_dpi(144), {3, 2}},
        {"Xft.dpi 192", screen::scale_of_xft_dpi(192), {2, 1}},
        {"Xft.dpi 100 to the nearest quarter", screen::scale_of_xft_dpi(100), {1, 1}},
        {"Xft.dpi 110 to the nearest quarter", screen::scale_of_xft_dpi(110), {5, 4}},
        {"Xft.dpi 168 to the nearest quarter", screen::scale_of_xft_dpi(168), {7, 4}},
        {"Xft.dpi 200 to the nearest quarter", screen::scale_of_xft_dpi(200), {2, 1}},
        {"Xft.dpi 0", screen::scale_of_xft_dpi(0), {1, 1}},
        {"ratio 1", screen::scale_of_pixel_ratio(1.0), {1, 1}},
        {"ratio 1.25", screen::scale_of_pixel_ratio(1.25), {5, 4}},
        {"ratio 1.5", screen::scale_of_pixel_ratio(1.5), {3, 2}},
        {"ratio 2", screen::scale_of_pixel_ratio(2.0), {2, 1}},
        {"ratio 2.625", screen::scale_of_pixel_ratio(2.625), {21, 8}},
        {"ratio 3", screen::scale_of_pixel_ratio(3.0), {3, 1}},
        {"ratio 0.5, a zoomed-out page", screen::scale_of_pixel_ratio(0.5), {1, 1}},
        {"ratio not a number", screen::scale_of_pixel_ratio(std::nan("")), {1, 1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.scale, c.expected)
            << c.what << ": " << c.scale.numerator << "/" << c.scale.denominator;
    }
}

// Every case fits a 640 by 480 frame enlarged by the factor and centred, with the 350 rows centred
// inside it. At 1920 x 1080, factor 3 would need 1440 rows, so 2 is used: x = (1920 − 1280) / 2 =
// 320 and y = (1080 − 960) / 2 + (960 − 700) / 2 = 60 + 130.
TEST(DisplayScaleRule, FullScreenEnlargesTheDisplayByTheLargestWholeFactorThatFits) {
    struct Case {
        PixelSize screen;
        int x;
        int y;
        int factor;
    };
    const Case cases[] = {
        {{640, 480}, 0, 65, 1},
        {{1920, 1080}, 320, 60 + 130, 2},
        {{2560, 1440}, 320, 195, 3},
        {{3840, 2160}, 640, 120 + 260, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.screen.width) + " x " + std::to_string(c.screen.height));
        // The desktop's scale plays no part: the screen's device pixels decide.
        for (const DisplayScale scale : {DisplayScale{1, 1}, DisplayScale{2, 1}}) {
            const auto place = screen::place_picture(c.screen.width, c.screen.height, true, scale);
            EXPECT_EQ(place.x, c.x);
            EXPECT_EQ(place.y, c.y);
            EXPECT_EQ(place.size, (PixelSize{640 * c.factor, 350 * c.factor}));
        }
    }
}

// The palette as 0x00RRGGBB pixels.
screen::PixelColours rgb_colours() {
    screen::PixelColours colours{};
    for (std::size_t i = 0; i < colours.size(); ++i) {
        const auto& c = palette[i];
        // Each palette entry is packed with red in bits 16–23, green in 8–15 and blue in 0–7.
        colours[i] = static_cast<std::uint32_t>(c.red) << 16 |
                     static_cast<std::uint32_t>(c.green) << 8 | c.blue;
    }
    return colours;
}

// A picture of random colours, so that every edge between two picture pixels is likely to lie
// between two colours.
TextScreen::Picture random_picture(unsigned seed) {
    std::mt19937 random(seed);
    TextScreen::Picture picture{};
    for (auto& pixel : picture) pixel = static_cast<std::uint8_t>(random() % 16);
    return picture;
}

// Pixels are stored row by row with no padding, so a row's stride is `size.width` pixels. `at`
// computes its index in `std::size_t`.
struct Drawn {
    PixelSize size;
    std::vector<std::uint32_t> pixels;
    std::uint32_t at(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(size.width) +
                      static_cast<std::size_t>(x)];
    }
};

// Draws picture rows 0 to `screen_height` into a new buffer whose byte stride is the width times
// four. It also checks that the scaler reports every device row as drawn.
Drawn draw_whole(screen::PictureScaler& scaler, const TextScreen::Picture& picture) {
    Drawn drawn{scaler.size(), std::vector<std::uint32_t>(static_cast<std::size_t>(
                                   scaler.size().width * scaler.size().height))};
    const DirtyRows device =
        scaler.draw(picture, {0, screen_height}, rgb_colours(),
                    reinterpret_cast<std::uint8_t*>(drawn.pixels.data()),
                    static_cast<std::ptrdiff_t>(scaler.size().width * sizeof(std::uint32_t)));
    EXPECT_EQ(device.first, 0);
    EXPECT_EQ(device.last, scaler.size().height);
    return drawn;
}

std::uint8_t channel(std::uint32_t pixel, int shift) {
    return static_cast<std::uint8_t>(pixel >> shift);
}

// Whether each channel of the pixel lies between those of the colours it may blend.
bool between(std::uint32_t pixel, const std::vector<std::uint32_t>& colours) {
    for (const int shift : {0, 8, 16}) {
        std::uint8_t low = 255;
        std::uint8_t high = 0;
        for (const std::uint32_t c : colours) {
            low = std::min(low, channel(c, shift));
            high = std::max(high, channel(c, shift));
        }
        if (channel(pixel, shift) < low || channel(pixel, shift) > high) return false;
    }
    return true;
}

const int scale_percents[] = {100, 125, 150, 175, 200, 250, 300};

std::string percent_name(const testing::TestParamInfo<int>& info) {
    return std::to_string(info.param);
}

// The parameter is a percent, turned into dots per inch and then into a scale and client size in
// the same way as the first test.
class PictureScalerAtScale : public testing::TestWithParam<int> {
protected:
    DisplayScale scale() const { return screen::scale_of_dpi(96 * GetParam() / 100); }
    PixelSize size() const { return screen::scaled_picture_size(scale()); }
};

// A device pixel wholly inside one picture pixel takes its exact colour, and one across an edge
// lies between the colours it covers; at whole factors nothing is blended, so each picture pixel
// is a uniform square; where a picture pixel's centre falls on a device pixel wholly inside it
// (at 150 % and whole factors), that device pixel has its exact colour.
TEST_P(PictureScalerAtScale, ShowsEachPicturePixelSharply) {
    const TextScreen::Picture picture = random_picture(7);
    screen::PictureScaler scaler(size());
    const Drawn drawn = draw_whole(scaler, picture);
    const screen::PixelColours colours = rgb_colours();
    const auto colour_of = [&](int x, int y) {
        return colours[picture[static_cast<std::size_t>(y * screen_width + x)]];
    };
    // Device pixel d covers [d, d + 1) * picture / device of the picture.
    const auto covered = [](int d, int device, int pixels) {
        // A worked case at 150 %: width 960 for 640 columns. For d = 1, start is 640, so first =
        // 640 / 960 = 0 and last = 1279 / 960 = 1. For d = 2, first = last = 1, so that device
        // pixel lies wholly in one picture pixel. Subtracting one from the end keeps an edge
        // landing exactly on a boundary from counting the next pixel.
        const long long start = static_cast<long long>(d) * pixels;
        const int first = static_cast<int>(start / device);
        const int last = static_cast<int>((start + pixels - 1) / device);
        return std::pair{first, last};
    };
    int blended = 0;
    for (int y = 0; y < drawn.size.height; ++y) {
        const auto [top, bottom] = covered(y, drawn.size.height, screen_height);
        for (int x = 0; x < drawn.size.width; ++x) {
            const auto [left, right] = covered(x, drawn.size.width, screen_width);
            // A device pixel inside one picture pixel must match exactly. Otherwise it is checked
            // against the four picture pixels at the corners of the span it covers.
            if (top == bottom && left == right) {
                ASSERT_EQ(drawn.at(x, y), colour_of(left, top))
                    << "device pixel " << x << ", " << y;
            } else {
                ++blended;
                ASSERT_TRUE(
                    between(drawn.at(x, y), {colour_of(left, top), colour_of(right, top),
                                             colour_of(left, bottom), colour_of(right, bottom)}))
                    << "device pixel " << x << ", " << y;
            }
        }
    }
    // Only 100, 200 and 300 count as whole here, and only they may draw with no blended pixel at
    // all. Every other scale must blend somewhere.
    const bool whole = GetParam() % 100 == 0;
    EXPECT_EQ(blended == 0, whole) << blended << " blended device pixels";
    if (whole || GetParam() == 150) {
        const double s = GetParam() / 100.0;
        for (int y = 0; y < screen_height; ++y) {
            for (int x = 0; x < screen_width; ++x) {
                // Maps a picture pixel's centre to the device pixel under it. At 150 %, column 1
                // gives 2.25, so device column 2, which the coverage check above showed lies
                // wholly inside picture column 1.
                const int dx = static_cast<int>((x + 0.5) * s);
                const int dy = static_cast<int>((y + 0.5) * s);
                ASSERT_EQ(drawn.at(dx, dy), colour_of(x, y)) << "picture pixel " << x << ", " << y;
            }
        }
    }
}

// Drawing only the rows that changed leaves the same pixels as drawing the new picture whole:
// the device rows a changed row shares with its neighbours are drawn again too.
TEST_P(PictureScalerAtScale, DrawingChangedRowsEqualsDrawingTheWholePicture) {
    struct Change {
        std::string what;
        DirtyRows rows;
    };
    // Each range is half-open in picture rows and covers the edges of the picture, one text row,
    // single rows and the whole picture.
    const Change changes[] = {
        {"the top row", {0, 1}},
        {"the bottom row", {349, 350}},
        {"one text row", {14 * 12, 14 * 13}},
        {"a single middle row", {175, 176}},
        {"two odd rows", {101, 103}},
        {"every row", {0, 350}},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        TextScreen::Picture picture = random_picture(1);
        screen::PictureScaler scaler(size());
        Drawn drawn = draw_whole(scaler, picture);
        const TextScreen::Picture other = random_picture(2);
        // Only the rows in the range are replaced, so the partial draw over the earlier whole
        // drawing has to repaint exactly the device rows those picture rows reach.
        for (int y = change.rows.first; y < change.rows.last; ++y) {
            std::copy_n(other.begin() + y * screen_width, screen_width,
                        picture.begin() + y * screen_width);
        }
        const DirtyRows device =
            scaler.draw(picture, change.rows, rgb_colours(),
                        reinterpret_cast<std::uint8_t*>(drawn.pixels.data()),
                        static_cast<std::ptrdiff_t>(drawn.size.width * sizeof(std::uint32_t)));
        screen::PictureScaler fresh(size());
        const Drawn expected = draw_whole(fresh, picture);
        ASSERT_EQ(drawn.pixels, expected.pixels);
        // No more rows than the changed ones reach are drawn again.
        const int factor = screen::whole_factor(scale());
        // At 125 %, one changed row may redraw at most 1 × 2 + 2 = 4 device rows.
        EXPECT_LE(device.last - device.first, (change.rows.last - change.rows.first) * factor + 2);
    }
}

TEST_P(PictureScalerAtScale, DrawsNothingForNoChangedRows) {
    screen::PictureScaler scaler(size());
    // Filling with a marker value shows that any pixel written by mistake would change the count
    // below.
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size().width * size().height),
                                      0xDEADBEEF);
    const DirtyRows device = scaler.draw(
        random_picture(3), {}, rgb_colours(), reinterpret_cast<std::uint8_t*>(pixels.data()),
        static_cast<std::ptrdiff_t>(size().width * sizeof(std::uint32_t)));
    EXPECT_TRUE(device.empty());
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0xDEADBEEF),
              static_cast<std::ptrdiff_t>(pixels.size()));
}

INSTANTIATE_TEST_SUITE_P(Scales, PictureScalerAtScale, testing::ValuesIn(scale_percents),
                         percent_name);

TEST(PictureScaler, BlendsAnEdgeByHowMuchOfTheDevicePixelEachSideCovers) {
    // At 150 %, device column 1 covers picture columns 0 and 1 half each.
    TextScreen::Picture picture{};
    for (int y = 0; y < screen_height; ++y) {
        for (int x = 0; x < screen_width; ++x) {
            picture[static_cast<std::size_t>(y * screen_width + x)] = x % 2 == 0 ? 0 : 15;
        }
    }
    // The scale 3/2 gives 960 by 525. Device columns 0 and 2 each lie inside a single picture
    // column, and column 1 straddles black and colour 15, expected here as white.
    screen::PictureScaler scaler(screen::scaled_picture_size({3, 2}));
    const Drawn drawn = draw_whole(scaler, picture);
    EXPECT_EQ(drawn.at(0, 0), 0x000000u);
    EXPECT_EQ(drawn.at(2, 0), 0xFFFFFFu);
    // Half of each, 127 of 255, on every row: the rows above and below are alike.
    EXPECT_EQ(drawn.at(1, 0), 0x7F7F7Fu);
    EXPECT_EQ(drawn.at(1, 1), 0x7F7F7Fu);
}

}  // namespace
