/*
 * Checks a drawn text screen against expected code page 437 rows by comparing its pixels with the
 * font's glyph bitmaps. cell_shows compares one cell with one glyph drawn white on black, and
 * screen_shows runs it over every cell. Only for a row that differs does it recover what each cell
 * shows, by trying all 256 codes, and then prints both rows as UTF-8 so the failure can be read.
 */
#include "tests/support/screen_text.h"

#include "screen/model/font.h"

namespace {

constexpr int white = 15;
constexpr int black = 0;

// The code whose glyph a cell shows, printable characters first; -1 when none matches.
int shown_code(const TextScreen& screen, int row, int column) {
    for (int i = 0; i < 256; ++i) {
        // Starts at the space, so i = 0 tries 32 and i = 224 wraps to 0; a cell whose pixels match
        // more than one glyph reports the printable code.
        const int code = (i + ' ') % 256;
        if (cell_shows(screen, row, column, static_cast<unsigned char>(code))) return code;
    }
    return -1;
}

void append_utf8(std::string& out, char32_t character) {
    if (character < 0x80) {
        out += static_cast<char>(character);
    } else if (character < 0x800) {
        // Two bytes for U+0080 to U+07FF: U+00E9 gives 0xC3 then 0xA9.
        out += static_cast<char>(0xc0 | (character >> 6));
        out += static_cast<char>(0x80 | (character & 0x3f));
    } else {
        out += static_cast<char>(0xe0 | (character >> 12));
        out += static_cast<char>(0x80 | ((character >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (character & 0x3f));
    }
}

// A row of code page 437 characters as readable UTF-8, '?' for a cell showing no glyph.
std::string readable(const std::vector<int>& codes) {
    std::string out;
    for (int code : codes)
        append_utf8(out, code < 0 ? U'?' : code == 0 ? U' ' : font::unicode_of[code]);
    return out;
}

}  // namespace

bool cell_shows(const TextScreen& screen, int row, int column, unsigned char code) {
    // Rows and columns count from 1, so row 2, column 3 starts at x = 2 × cell_width and y =
    // cell_height.
    const int x0 = (column - 1) * cell_width;
    const int y0 = (row - 1) * cell_height;
    for (int y = 0; y < cell_height; ++y) {
        for (int x = 0; x < cell_width; ++x) {
            // Bit 7 of each glyph row byte is the leftmost pixel, hence 0x80 shifted right by x.
            const bool on = font::glyphs[code][y] & (0x80 >> x);
            if (screen.pixel(x0 + x, y0 + y) != (on ? white : black)) return false;
        }
    }
    return true;
}

testing::AssertionResult screen_shows(const TextScreen& screen,
                                      const std::vector<std::string>& rows) {
    std::string differences;
    for (int row = 1; row <= text_rows; ++row) {
        std::string expected = row <= static_cast<int>(rows.size()) ? rows[row - 1] : "";
        if (expected.size() > text_columns) return testing::AssertionFailure() << "row too long";
        expected.resize(text_columns, ' ');
        bool same = true;
        // Stops at the first mismatch, so the slower search for shown codes runs only for rows
        // that differ.
        for (int column = 1; column <= text_columns && same; ++column) {
            same =
                cell_shows(screen, row, column, static_cast<unsigned char>(expected[column - 1]));
        }
        if (same) continue;
        std::vector<int> shown_codes;
        std::vector<int> expected_codes;
        for (int column = 1; column <= text_columns; ++column) {
            shown_codes.push_back(shown_code(screen, row, column));
            // The cast goes through unsigned char so that bytes 128 to 255 stay positive indexes
            // into the font table.
            expected_codes.push_back(static_cast<unsigned char>(expected[column - 1]));
        }
        differences += "\nrow " + std::to_string(row) + "\n  shown    [" + readable(shown_codes) +
                       "]\n  expected [" + readable(expected_codes) + "]";
    }
    if (differences.empty()) return testing::AssertionSuccess();
    return testing::AssertionFailure() << differences;
}

std::string row_from(int column, std::string_view text) {
    return std::string(column - 1, ' ').append(text);
}
