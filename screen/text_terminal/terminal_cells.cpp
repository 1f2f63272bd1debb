/*
 * Turns the picture's pixels back into terminal cells, since the picture keeps colours but no
 * glyph codes. recover_cell reads one cell's pixels, builds a bit pattern of where its first
 * colour lies and looks that pattern up among the font's glyphs, falling back to a solid cell when
 * no glyph fits. CellReader keeps a copy of the pixels it last converted and its own cell array.
 * On each update it converts again only the cells whose pixels changed, or every cell when the
 * background differs from the last update.
 */
#include "screen/text_terminal/terminal_cells.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "screen/model/font.h"

namespace {

constexpr std::uint8_t full_block = 219;
// Pixels are masked with palette_size - 1, keeping their low four bits: a pixel value of 0x1C
// reads as colour 12.
constexpr int palette_size = 16;

using Pattern = std::array<std::uint8_t, font::glyph_height>;
using CodeOfPattern = std::pair<Pattern, std::uint8_t>;

// Every glyph's pattern, sorted. Only the blank glyphs (0, 32, 255) share one, and a cell in
// two colours is never blank.
std::array<CodeOfPattern, 256> sorted_patterns() {
    std::array<CodeOfPattern, 256> patterns{};
    for (int code = 0; code < 256; ++code) {
        patterns[code] = {font::glyphs[code], static_cast<std::uint8_t>(code)};
    }
    // Sorting lets code_of_pattern binary-search. Pairs sort by pattern, then by code, so among
    // equal patterns the lowest code comes first and is the one found.
    std::sort(patterns.begin(), patterns.end());
    return patterns;
}

// The code of the glyph with this pattern, or -1 when no glyph has it.
int code_of_pattern(const Pattern& pattern) {
    // Built once, on the first call.
    static const std::array<CodeOfPattern, 256> patterns = sorted_patterns();
    const auto found = std::lower_bound(
        patterns.begin(), patterns.end(), pattern,
        [](const CodeOfPattern& entry, const Pattern& wanted) { return entry.first < wanted; });
    return found != patterns.end() && found->first == pattern ? found->second : -1;
}

TerminalCell solid_cell(int colour, int background) {
    const auto value = static_cast<std::uint8_t>(colour);
    return {colour == background ? static_cast<std::uint8_t>(' ') : full_block, value, value};
}

}  // namespace

TerminalCell recover_cell(const TextScreen::Picture& picture, int row, int column, int background) {
    const int x0 = (column - 1) * cell_width;
    const int y0 = (row - 1) * cell_height;
    // The top-left pixel's colour is the first colour; every other colour is compared against it.
    const std::uint8_t first = picture[y0 * screen_width + x0] & (palette_size - 1);
    int second = -1;
    bool more_colours = false;
    std::array<int, palette_size> counts{};
    Pattern first_pattern{};  // where the pixels have the first colour
    for (int y = 0; y < cell_height; ++y) {
        const std::uint8_t* pixels = &picture[(y0 + y) * screen_width + x0];
        for (int x = 0; x < cell_width; ++x) {
            const std::uint8_t colour = pixels[x] & (palette_size - 1);
            ++counts[colour];
            if (colour == first) {
                // Pixel x sets bit 7 - x, so pixel 3 of a row sets 0x10.
                first_pattern[y] |= static_cast<std::uint8_t>(0x80u >> x);
            } else if (second < 0) {
                second = colour;
            } else if (colour != second) {
                more_colours = true;
            }
        }
    }
    if (second < 0) return solid_cell(first, background);
    if (!more_colours) {
        Pattern second_pattern{};
        for (int y = 0; y < cell_height; ++y) {
            // With only two colours, the second colour lies exactly where the first does not.
            second_pattern[y] = static_cast<std::uint8_t>(~first_pattern[y]);
        }
        const int first_code = code_of_pattern(first_pattern);
        const int second_code = code_of_pattern(second_pattern);
        const auto other = static_cast<std::uint8_t>(second);
        // The second colour is read as the foreground when the first colour's shape is no glyph,
        // or when the first colour is the screen background.
        if (second_code >= 0 && (first_code < 0 || first == background)) {
            return {static_cast<std::uint8_t>(second_code), other, first};
        }
        if (first_code >= 0) return {static_cast<std::uint8_t>(first_code), first, other};
    }
    // max_element returns the first of equal counts, so a tie goes to the lower colour number.
    const auto most = std::max_element(counts.begin(), counts.end());
    return solid_cell(static_cast<int>(most - counts.begin()), background);
}

void CellReader::update(const TextScreen::Picture& picture, DirtyRows rows, int background) {
    // background_ starts at -1, so the first update always takes this path.
    if (background != background_) {
        background_ = background;
        converted_ = picture;
        for (int row = 1; row <= text_rows; ++row) {
            for (int column = 1; column <= text_columns; ++column) {
                cells_[(row - 1) * text_columns + column - 1] =
                    recover_cell(picture, row, column, background);
            }
        }
        return;
    }
    if (rows.empty()) return;
    // Pixel rows become 0-based text rows, with the end rounded up. With a cell height of 14,
    // pixel rows 20 to 30 give text rows 1 and 2 (last_row 3 is excluded).
    const int first_row = rows.first / cell_height;
    const int last_row = std::min(text_rows, (rows.last + cell_height - 1) / cell_height);
    for (int row = first_row; row < last_row; ++row) {
        for (int column = 0; column < text_columns; ++column) {
            bool changed = false;
            for (int y = row * cell_height; y < (row + 1) * cell_height; ++y) {
                const std::size_t at = static_cast<std::size_t>(y) * screen_width +
                                       static_cast<std::size_t>(column) * cell_width;
                // converted_ is brought up to date line by line, so the next update compares
                // against exactly the pixels converted here.
                if (std::memcmp(&picture[at], &converted_[at], cell_width) != 0) {
                    std::memcpy(&converted_[at], &picture[at], cell_width);
                    changed = true;
                }
            }
            if (changed) {
                cells_[row * text_columns + column] =
                    recover_cell(picture, row + 1, column + 1, background);
            }
        }
    }
}
