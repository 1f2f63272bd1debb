#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "screen/win32/window_geometry.h"

namespace screen {

std::ostream& operator<<(std::ostream& out, const WindowRect& r) {
    return out << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
}

}  // namespace screen

namespace {

using screen::WindowRect;

// Frames of a captioned window without a sizing border, as Windows gives them at each DPI.
constexpr WindowRect frame_96{-3, -26, 3, 3};
constexpr WindowRect frame_120{-4, -31, 4, 4};
constexpr WindowRect frame_144{-4, -37, 4, 4};
constexpr WindowRect frame_192{-6, -50, 6, 6};

TEST(WindowGeometry, CentresTheClientAreaOfEachScaleInTheDesktopsFreeArea) {
    struct Case {
        std::string what;
        int dpi;
        WindowRect area;
        WindowRect frame;
        WindowRect window;
    };
    const Case cases[] = {
        // The client area 640 x 350 at (640, 345).
        {"100 % on 1920 x 1040", 96, {0, 0, 1920, 1040}, frame_96, {637, 319, 1283, 698}},
        // 800 x 438 at (560, 301).
        {"125 % on 1920 x 1040", 120, {0, 0, 1920, 1040}, frame_120, {556, 270, 1364, 743}},
        // 960 x 525 at (480, 257): half of 515 rounds down.
        {"150 % on 1920 x 1040", 144, {0, 0, 1920, 1040}, frame_144, {476, 220, 1444, 786}},
        // 1280 x 700 at (-1920, 410), on a monitor left of the main one and below its top.
        {"200 % on a monitor at negative coordinates",
         192,
         {-2560, 40, 0, 1480},
         frame_192,
         {-1926, 360, -634, 1116}},
        // 1280 x 700 on 1366 x 728: centred across, the caption at the top of the free area.
        {"200 % taller than the free area", 192, {0, 0, 1366, 728}, frame_192, {37, 0, 1329, 756}},
        // 1280 x 700 on 1024 x 1000 under a taskbar 40 high: centred down, the left edge at the
        // area's left.
        {"200 % wider than the free area",
         192,
         {0, 40, 1024, 1040},
         frame_192,
         {0, 140, 1292, 896}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const screen::PixelSize client = screen::scaled_picture_size(screen::scale_of_dpi(c.dpi));
        const WindowRect window = screen::window_centring_client(c.area, client, c.frame);
        EXPECT_EQ(window, c.window);
        EXPECT_EQ(window.width(), client.width + c.frame.width());
        EXPECT_EQ(window.height(), client.height + c.frame.height());
    }
}

// When the window moves to a monitor of another scale, Windows suggests a rectangle; the window
// takes the exact size of the new scale, centred where the suggestion is.
TEST(WindowGeometry, TakesTheSizeOfTheNewScaleWhereWindowsSuggests) {
    struct Case {
        std::string what;
        int dpi;
        WindowRect frame;
        WindowRect suggested;
        WindowRect window;
    };
    const Case cases[] = {
        {"the exact size, kept as it is",
         192,
         frame_192,
         {100, 80, 1392, 836},
         {100, 80, 1392, 836}},
        {"a pixel short each way, grown left and up",
         192,
         frame_192,
         {100, 80, 1391, 835},
         {99, 79, 1391, 835}},
        {"three pixels too large, shrunk about its centre",
         144,
         frame_144,
         {-500, 10, 471, 579},
         {-499, 11, 469, 577}},
        {"back to 100 %, a pixel short from Windows' linear guess",
         96,
         frame_96,
         {2000, 300, 2646, 678},
         {2000, 299, 2646, 678}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const screen::PixelSize client = screen::scaled_picture_size(screen::scale_of_dpi(c.dpi));
        EXPECT_EQ(screen::window_resized(c.suggested, client, c.frame), c.window);
    }
}

}  // namespace
