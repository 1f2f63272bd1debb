#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "screen/pixel_colours.h"

namespace {

// Every byte of every colour differs from the others, so a byte taken from the wrong colour or
// put in the wrong place of a pixel shows.
screen::PixelColours distinct_colours() {
    screen::PixelColours colours{};
    for (std::uint32_t c = 0; c < 16; ++c) {
        colours[c] = (c << 24 | (c + 16) << 16 | (c + 32) << 8 | (c + 48)) ^ 0x80402010U;
    }
    return colours;
}

constexpr std::uint32_t untouched = 0xDEADBEEF;

// colour_pixels, whichever way this processor takes, and the portable way, which is the one on
// processors without SSSE3 (ARM among them) and only finishes rows beside the SSSE3 way.
using ColourPixels = void (*)(const std::uint8_t*, std::size_t, const screen::PixelColours&,
                              std::uint32_t*);
struct Way {
    const char* name;
    ColourPixels colour_pixels;
};
const Way ways[] = {{"chosen", screen::colour_pixels},
                    {"portable", screen::colour_pixels_portable}};

std::string way_name(const testing::TestParamInfo<Way>& info) {
    return info.param.name;
}

// Lengths around the 16 pixels the fast way takes at once, and a whole row.
class ColourPixelsTest : public testing::TestWithParam<std::tuple<Way, std::size_t>> {};

TEST_P(ColourPixelsTest, GivesEachPixelItsColourAndWritesNothingPastTheEnd) {
    const auto [way, count] = GetParam();
    std::mt19937 random(static_cast<unsigned>(count));
    // Whole bytes: only the low four bits name the colour.
    std::vector<std::uint8_t> numbers(count);
    for (auto& n : numbers) n = static_cast<std::uint8_t>(random());
    const auto colours = distinct_colours();

    std::vector<std::uint32_t> expected(count);
    for (std::size_t x = 0; x < count; ++x) expected[x] = colours[numbers[x] & 15];

    // One pixel before and 16 after the row, to catch a store that strays.
    std::vector<std::uint32_t> out(count + 17, untouched);
    way.colour_pixels(numbers.data(), count, colours, out.data() + 1);
    EXPECT_EQ(std::vector<std::uint32_t>(out.begin() + 1, out.begin() + 1 + count), expected);
    EXPECT_EQ(out.front(), untouched);
    for (std::size_t x = count + 1; x < out.size(); ++x) EXPECT_EQ(out[x], untouched) << x;
}

INSTANTIATE_TEST_SUITE_P(Lengths, ColourPixelsTest,
                         testing::Combine(testing::ValuesIn(ways),
                                          testing::Values(0, 1, 15, 16, 17, 31, 32, 33, 100, 640)),
                         [](const testing::TestParamInfo<ColourPixelsTest::ParamType>& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::to_string(std::get<1>(info.param));
                         });

class ColourPixelsWay : public testing::TestWithParam<Way> {};

TEST_P(ColourPixelsWay, EveryColourNumberFromAnUnalignedRow) {
    std::vector<std::uint8_t> numbers(1 + 256);
    for (std::size_t i = 0; i < 256; ++i) numbers[1 + i] = static_cast<std::uint8_t>(i);
    const auto colours = distinct_colours();
    std::vector<std::uint32_t> out(256);
    GetParam().colour_pixels(numbers.data() + 1, 256, colours, out.data());
    for (std::size_t i = 0; i < 256; ++i) EXPECT_EQ(out[i], colours[i & 15]) << i;
}

INSTANTIATE_TEST_SUITE_P(Ways, ColourPixelsWay, testing::ValuesIn(ways), way_name);

}  // namespace
