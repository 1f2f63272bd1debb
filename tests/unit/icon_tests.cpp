// The icon files that make_icon wrote at build time, read back with an independent decoder:
// every PNG is a well-formed indexed image of its size in the game's palette, and shows the
// picture the SVG of cells draws.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "screen/model/palette.h"

// Colours in failure messages as #rrggbb.
static void PrintTo(const Rgb& colour, std::ostream* out) {
    // Room for the hash sign, six hex digits and the terminating null.
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", colour.red, colour.green, colour.blue);
    *out << text;
}

namespace {

// The icon is a grid of 7 by 4 cells of 8 by 14 pixels; 7 × 8 and 4 × 14 both come to 56, so the
// SVG is a 56-pixel square.
constexpr int icon_columns = 7;
constexpr int icon_rows = 4;
constexpr int cell_width_px = 8;
constexpr int cell_height_px = 14;
constexpr int svg_side_px = icon_columns * cell_width_px;

// Reads the whole file as bytes; a file that cannot be opened throws, which fails the test that
// asked for it.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

// Parses the whitespace-separated sizes in DESSIN_ICON_SIZES; reading stops at the first token
// that is not a number.
std::vector<int> icon_sizes() {
    std::istringstream in(DESSIN_ICON_SIZES);
    std::vector<int> sizes;
    for (int size = 0; in >> size;) sizes.push_back(size);
    return sizes;
}

// Size 48 gives DESSIN_ICON_DIR/48x48/apps/dessin.png.
std::string png_path(int size) {
    const std::string side = std::to_string(size);
    return std::string(DESSIN_ICON_DIR) + "/" + side + "x" + side + "/apps/dessin.png";
}

struct Png {
    int width = 0;
    int height = 0;
    std::vector<Rgb> colours;
    std::vector<std::uint8_t> indices;
    // Both lookups go through at, so a pixel outside the image or an index past the palette
    // throws.
    Rgb at(int x, int y) const { return colours.at(indices.at(y * width + x)); }
};

// Reads four bytes as a big-endian number: 00 00 01 00 gives 256. Fewer than four bytes left
// throws.
std::uint32_t read_u32(const std::string& bytes, std::size_t at) {
    if (at + 4 > bytes.size()) throw std::runtime_error("truncated");
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
    return value;
}

// Accepts exactly what a plain indexed PNG needs: IHDR, PLTE, IDAT, IEND with good checksums,
// 8-bit indices, no interlace, filter type None on every row.
Png decode_png(const std::string& bytes) {
    if (bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) throw std::runtime_error("no signature");
    Png png;
    std::string packed;
    bool ended = false;
    for (std::size_t at = 8; !ended;) {
        // Each chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC, hence the 12
        // bytes beyond length. A file that never reaches IEND runs out of bytes and throws on
        // these reads.
        const std::uint32_t length = read_u32(bytes, at);
        if (at + 12 + length > bytes.size()) throw std::runtime_error("truncated chunk");
        const std::string type = bytes.substr(at + 4, 4);
        const std::string data = bytes.substr(at + 8, length);
        const std::string body = bytes.substr(at + 4, 4 + length);
        // The CRC covers the type and the data but not the length.
        const auto crc =
            crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
        if (crc != read_u32(bytes, at + 8 + length)) throw std::runtime_error("bad CRC in " + type);
        if (type == "IHDR") {
            png.width = static_cast<int>(read_u32(data, 0));
            png.height = static_cast<int>(read_u32(data, 4));
            // The five bytes after width and height must be exactly these, so an IHDR of any other
            // length fails too.
            if (data.substr(8) != std::string{8, 3, 0, 0, 0})
                throw std::runtime_error("not 8-bit indexed");
        } else if (type == "PLTE") {
            // Each palette entry is three bytes; a trailing partial triple is left out.
            for (std::size_t i = 0; i + 2 < data.size(); i += 3) {
                png.colours.push_back({static_cast<std::uint8_t>(data[i]),
                                       static_cast<std::uint8_t>(data[i + 1]),
                                       static_cast<std::uint8_t>(data[i + 2])});
            }
        } else if (type == "IDAT") {
            // The compressed pixel stream may be split over several IDAT chunks, so their data is
            // joined before inflating.
            packed += data;
        } else if (type == "IEND") {
            ended = true;
        }
        at += 12 + length;
    }
    // Each row is a filter byte followed by one index byte per pixel: a 16-pixel row takes 17
    // bytes.
    const std::size_t row_bytes = static_cast<std::size_t>(png.width) + 1;
    // One byte more than the image needs: a stream one byte too long fills it and fails the size
    // check, a longer one makes uncompress fail, and a short one fails the size check as well.
    std::vector<Bytef> rows(row_bytes * static_cast<std::size_t>(png.height) + 1);
    uLongf rows_size = static_cast<uLongf>(rows.size());
    if (uncompress(rows.data(), &rows_size, reinterpret_cast<const Bytef*>(packed.data()),
                   static_cast<uLong>(packed.size())) != Z_OK ||
        rows_size != rows.size() - 1) {
        throw std::runtime_error("the pixel data does not inflate to the image's size");
    }
    for (int y = 0; y < png.height; ++y) {
        const Bytef* row = rows.data() + y * row_bytes;
        // Only filter type 0 is accepted, so the bytes after it are the indices as they stand.
        if (row[0] != 0) throw std::runtime_error("a row with a filter");
        png.indices.insert(png.indices.end(), row + 1, row + row_bytes);
    }
    return png;
}

// The SVG's picture, pixel by pixel: its rectangles painted in order over a blank square.
struct SvgPicture {
    // Every pixel starts at this colour; a pixel no rectangle covers keeps it.
    std::vector<Rgb> pixels = std::vector<Rgb>(svg_side_px * svg_side_px, Rgb{1, 2, 3});
    Rgb at(int x, int y) const { return pixels.at(y * svg_side_px + x); }
};

SvgPicture paint_svg(const std::string& svg) {
    // The view box must be exactly 0 0 56 56.
    const std::regex view_box("viewBox=\"0 0 (\\d+) (\\d+)\"");
    std::smatch box;
    if (!std::regex_search(svg, box, view_box) || std::stoi(box[1]) != svg_side_px ||
        std::stoi(box[2]) != svg_side_px) {
        throw std::runtime_error("not a square of the icon's cells");
    }
    SvgPicture picture;
    // Only rect elements with their attributes in this order and a lowercase six-digit hex fill
    // match; anything else in the SVG is passed over.
    const std::regex rect(
        "<rect x=\"(\\d+)\" y=\"(\\d+)\" width=\"(\\d+)\" height=\"(\\d+)\" "
        "fill=\"#([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})\"/>");
    for (std::sregex_iterator it(svg.begin(), svg.end(), rect), end; it != end; ++it) {
        const auto& m = *it;
        const int x = std::stoi(m[1]), y = std::stoi(m[2]);
        const int width = std::stoi(m[3]), height = std::stoi(m[4]);
        // The regex admits only digits, so coordinates are never negative and only the far edges
        // need checking.
        if (x + width > svg_side_px || y + height > svg_side_px) {
            throw std::runtime_error("a rectangle outside the picture");
        }
        const Rgb colour{static_cast<std::uint8_t>(std::stoi(m[5], nullptr, 16)),
                         static_cast<std::uint8_t>(std::stoi(m[6], nullptr, 16)),
                         static_cast<std::uint8_t>(std::stoi(m[7], nullptr, 16))};
        // Later rectangles overwrite earlier ones, in the order they appear in the SVG.
        for (int py = y; py < y + height; ++py) {
            for (int px = x; px < x + width; ++px) picture.pixels[py * svg_side_px + px] = colour;
        }
    }
    return picture;
}

bool in_palette(const Rgb& colour) {
    for (const Rgb& entry : palette) {
        if (entry == colour) return true;
    }
    return false;
}

TEST(IconSvg, IsTheBlackBoardWithATrailOfSeveralGameColours) {
    const SvgPicture svg =
        paint_svg(read_file(std::string(DESSIN_ICON_DIR) + "/scalable/apps/dessin.svg"));
    // Colours are kept as tuples of their components so the set can order them.
    std::set<std::tuple<int, int, int>> colours;
    for (int y = 0; y < svg_side_px; ++y) {
        for (int x = 0; x < svg_side_px; ++x) {
            const Rgb colour = svg.at(x, y);
            // A pixel left at the starting colour fails here unless that colour is in the palette.
            ASSERT_TRUE(in_palette(colour))
                << "pixel " << x << "," << y << " is not painted in a game colour";
            colours.insert({colour.red, colour.green, colour.blue});
        }
    }
    EXPECT_EQ(svg.at(svg_side_px - 1, 0), palette[0]) << "the top right corner is the black board";
    EXPECT_GE(colours.size(), 4U);
}

class IconPng : public testing::TestWithParam<int> {};

TEST_P(IconPng, IsAnIndexedImageOfItsSizeInTheGamePalette) {
    const Png png = decode_png(read_file(png_path(GetParam())));
    EXPECT_EQ(png.width, GetParam());
    EXPECT_EQ(png.height, GetParam());
    // The PNG's palette must be the game's entry for entry and in the same order, so an index
    // means the same colour in both.
    ASSERT_EQ(png.colours.size(), palette.size());
    for (std::size_t i = 0; i < palette.size(); ++i) EXPECT_EQ(png.colours[i], palette[i]) << i;
    // Every index must name a palette entry.
    for (const std::uint8_t index : png.indices) ASSERT_LT(index, palette.size());
}

// Sampled at the middle of every cell, and at points two pixels inside its corners, far enough
// from the cell's edges for any size's rounding.
TEST_P(IconPng, ShowsTheSvgPicture) {
    const int side_px = GetParam();
    const Png png = decode_png(read_file(png_path(side_px)));
    const SvgPicture svg =
        paint_svg(read_file(std::string(DESSIN_ICON_DIR) + "/scalable/apps/dessin.svg"));
    for (int row = 0; row < icon_rows; ++row) {
        for (int column = 0; column < icon_columns; ++column) {
            const int left = column * cell_width_px, top = row * cell_height_px;
            // Within an 8 by 14 cell these are its middle (4, 7) and two points two pixels in from
            // the corners: (2, 2) and (5, 11), the latter two pixels inside the last pixel (7,
            // 13).
            const std::pair<int, int> points[] = {
                {left + cell_width_px / 2, top + cell_height_px / 2},
                {left + 2, top + 2},
                {left + cell_width_px - 3, top + cell_height_px - 3},
            };
            for (const auto& [x, y] : points) {
                // Maps the centre of SVG pixel x onto the PNG and rounds down: for a 48-pixel icon
                // and x = 4, (9 × 48) / 112 = 3, where the centre 4.5 scales to 3.86.
                const int png_x = (2 * x + 1) * side_px / (2 * svg_side_px);
                const int png_y = (2 * y + 1) * side_px / (2 * svg_side_px);
                EXPECT_EQ(png.at(png_x, png_y), svg.at(x, y))
                    << "cell row " << row + 1 << ", column " << column + 1 << ", svg pixel " << x
                    << "," << y;
            }
        }
    }
}

// Each size gets its own test named px followed by the size, such as px48.
INSTANTIATE_TEST_SUITE_P(Sizes, IconPng, testing::ValuesIn(icon_sizes()),
                         [](const testing::TestParamInfo<int>& info) {
                             return "px" + std::to_string(info.param);
                         });

}  // namespace
