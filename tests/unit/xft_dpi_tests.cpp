/*
 * Checks that xft_dpi_of finds the dpi in an X resource string, as written out by xrdb or through
 * a loose "*dpi" binding, and keeps the last value when it is set twice. It falls back to 96 when
 * the string is null or empty, lacks the resource, or holds a value that is not a positive number.
 */
#include <gtest/gtest.h>

#include "screen/sdl/xft_dpi.h"

namespace {

TEST(XftDpi, IsReadFromTheResourcesAnd96WhenAbsentOrUnreadable) {
    struct Case {
        const char* what;
        const char* resources;
        double dpi;
    };
    const Case cases[] = {
        {"as xrdb writes it", "Xft.dpi:\t192\n", 192},
        {"among other resources", "Xft.antialias:\t1\nXft.dpi:\t144\nXft.hinting:\t1\n", 144},
        {"without a final newline", "Xft.dpi: 120", 120},
        {"a fraction", "Xft.dpi:\t143.5\n", 143.5},
        {"through a loose binding", "*dpi:\t192\n", 192},
        {"set twice, the last kept", "Xft.dpi:\t96\nXft.dpi:\t168\n", 168},
        {"absent", "Xcursor.size:\t48\n", 96},
        {"no resources at all", nullptr, 96},
        {"empty resources", "", 96},
        {"not a number", "Xft.dpi:\tlarge\n", 96},
        {"zero", "Xft.dpi:\t0\n", 96},
        {"negative", "Xft.dpi:\t-192\n", 96},
        {"another program's dpi", "Emacs.dpi:\t192\n", 96},
    };
    for (const Case& c : cases) {
        // All cases run in one test, so the description names whichever one fails.
        EXPECT_DOUBLE_EQ(screen::xft_dpi_of(c.resources), c.dpi) << c.what;
    }
}

}  // namespace
