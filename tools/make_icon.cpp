// make_icon [--maskable] <directory> <size>...: draws the game's icon, a pencil trail of full
// blocks, on the game's own text screen in its font and palette, and writes it into an icon theme
// tree as scalable/apps/dessin.svg (one rectangle per cell) and <size>x<size>/apps/dessin.png for
// each size. With --maskable the PNGs hold the icon at half their side, centred on the board's
// black, so that a system cutting them to a circle or any rounded shape keeps all of it. Prints
// nothing on success; on any failure prints why and exits non-zero.

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "screen/model/palette.h"
#include "screen/model/text_screen.h"

namespace {

// The icon is the square of cells at the board's top left: 7 x 4 cells of 8 x 14 pixels.
constexpr int icon_columns = 7;
constexpr int icon_rows = 4;
constexpr int icon_side_px = icon_columns * cell_width;
static_assert(icon_side_px == icon_rows * cell_height, "the icon's cells must make a square");

constexpr char full_block = static_cast<char>(219);
constexpr int yellow = 14;
constexpr int cyan = 11;
constexpr int red = 12;
constexpr int green = 10;
constexpr int pencil_flicker_grey = 8;

struct Stroke {
    int row, column, colour;
};

// A trail from the top left to the bottom right, changing colour as it goes down, with the
// pencil at its end.
constexpr Stroke trail[] = {
    {1, 1, yellow}, {1, 2, yellow}, {1, 3, yellow}, {2, 3, cyan},  {2, 4, cyan},
    {2, 5, cyan},   {3, 5, red},    {3, 6, red},    {4, 6, green}, {4, 7, pencil_flicker_grey},
};

struct failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

TextScreen draw_icon() {
    TextScreen text;
    for (const Stroke& stroke : trail) {
        text.set_foreground(stroke.colour);
        text.move_to(stroke.row, stroke.column);
        text.print(std::string_view(&full_block, 1));
    }
    return text;
}

std::string hex_colour(int colour) {
    char text[8];
    const Rgb& rgb = palette[colour & 15];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", rgb.red, rgb.green, rgb.blue);
    return text;
}

std::string rect(int x, int y, int width, int height, int colour) {
    return "  <rect x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" width=\"" +
           std::to_string(width) + "\" height=\"" + std::to_string(height) + "\" fill=\"" +
           hex_colour(colour) + "\"/>\n";
}

// The board's background, then a rectangle for each cell of one colour, or for each run of
// one colour along a pixel row of a cell that has several.
std::string svg_of(const TextScreen& text) {
    const int background = text.background();
    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(icon_side_px) +
           "\" height=\"" + std::to_string(icon_side_px) + "\" viewBox=\"0 0 " +
           std::to_string(icon_side_px) + " " + std::to_string(icon_side_px) +
           "\" shape-rendering=\"crispEdges\">\n";
    svg += rect(0, 0, icon_side_px, icon_side_px, background);
    for (int row = 0; row < icon_rows; ++row) {
        for (int column = 0; column < icon_columns; ++column) {
            const int left = column * cell_width;
            const int top = row * cell_height;
            const int first = text.pixel(left, top);
            bool uniform = true;
            for (int y = top; y < top + cell_height; ++y) {
                for (int x = left; x < left + cell_width; ++x) uniform &= text.pixel(x, y) == first;
            }
            if (uniform) {
                if (first != background) svg += rect(left, top, cell_width, cell_height, first);
                continue;
            }
            for (int y = top; y < top + cell_height; ++y) {
                for (int x = left; x < left + cell_width;) {
                    const int colour = text.pixel(x, y);
                    int end = x + 1;
                    while (end < left + cell_width && text.pixel(end, y) == colour) ++end;
                    if (colour != background) svg += rect(x, y, end - x, 1, colour);
                    x = end;
                }
            }
        }
    }
    svg += "</svg>\n";
    return svg;
}

void put_u32(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(value >> shift);
}

void put_chunk(std::string& out, const char* type, const std::string& data) {
    put_u32(out, static_cast<std::uint32_t>(data.size()));
    const std::string body = type + data;
    out += body;
    put_u32(out, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()),
                                                  static_cast<uInt>(body.size()))));
}

// An 8-bit indexed PNG with the game's 16 colours, scaled from the icon's pixels to side_px
// by taking the nearest one, inside a margin of margin_px in the board's background.
std::string png_of(const TextScreen& text, int side_px, int margin_px) {
    std::string header;
    put_u32(header, static_cast<std::uint32_t>(side_px));
    put_u32(header, static_cast<std::uint32_t>(side_px));
    // Bit depth 8, indexed colour, deflate, no filter, no interlace.
    header += std::string{8, 3, 0, 0, 0};

    std::string colours;
    for (const Rgb& rgb : palette) {
        colours += static_cast<char>(rgb.red);
        colours += static_cast<char>(rgb.green);
        colours += static_cast<char>(rgb.blue);
    }

    const int inner_px = side_px - 2 * margin_px;
    const auto inside = [&](int at) { return at >= margin_px && at < margin_px + inner_px; };
    std::vector<Bytef> rows;
    for (int y = 0; y < side_px; ++y) {
        rows.push_back(0);  // filter type None
        for (int x = 0; x < side_px; ++x) {
            rows.push_back(static_cast<Bytef>(
                inside(x) && inside(y) ? text.pixel((x - margin_px) * icon_side_px / inner_px,
                                                    (y - margin_px) * icon_side_px / inner_px)
                                       : text.background()));
        }
    }
    uLongf packed_size = compressBound(static_cast<uLong>(rows.size()));
    std::string packed(packed_size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_size, rows.data(),
                  static_cast<uLong>(rows.size()), Z_BEST_COMPRESSION) != Z_OK) {
        throw failure("cannot compress the " + std::to_string(side_px) + " pixel picture");
    }
    packed.resize(packed_size);

    std::string png = "\x89PNG\r\n\x1a\n";
    put_chunk(png, "IHDR", header);
    put_chunk(png, "PLTE", colours);
    put_chunk(png, "IDAT", packed);
    put_chunk(png, "IEND", "");
    return png;
}

void write_file(const std::filesystem::path& path, const std::string& contents) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << contents;
    out.close();
    if (!out) throw failure("cannot write " + path.string());
}

int side_of(const std::string& argument) {
    std::size_t used = 0;
    int side_px = 0;
    try {
        side_px = std::stoi(argument, &used);
    } catch (const std::logic_error&) {
        used = 0;
    }
    if (used != argument.size() || side_px < 16 || side_px > 1024) {
        throw failure("not an icon size: " + argument);
    }
    return side_px;
}

}  // namespace

int main(int argc, char** argv) {
    const bool maskable = argc > 1 && std::string(argv[1]) == "--maskable";
    const int first = maskable ? 2 : 1;
    if (argc < first + 2) {
        std::cerr << "usage: make_icon [--maskable] <directory> <size>...\n";
        return 2;
    }
    try {
        const std::filesystem::path directory = argv[first];
        const TextScreen text = draw_icon();
        write_file(directory / "scalable/apps/dessin.svg", svg_of(text));
        for (int i = first + 1; i < argc; ++i) {
            const int side_px = side_of(argv[i]);
            const std::string size = std::to_string(side_px);
            // Half the side for the icon: its corners then lie within the circle of 40 % of the
            // side around the centre that every mask keeps.
            const int margin_px = maskable ? side_px / 4 : 0;
            write_file(directory / (size + "x" + size) / "apps/dessin.png",
                       png_of(text, side_px, margin_px));
        }
    } catch (const std::exception& error) {
        std::cerr << "make_icon: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
