// Checks the generated code page 437 glyphs against shapes the font is known to draw, so that a
// wrong code mapping, a shifted row or a reversed bit order shows, and checks the Unicode lookup.

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <string>

#include "screen/model/font.h"

namespace {

using glyph = std::array<std::uint8_t, font::glyph_height>;

// The row just above the baseline: where letters without descenders end.
constexpr int last_row_above_baseline = 10;

// Looks the code up with at, so a code outside the table throws rather than reading past it. A
// char argument such as 'a' lands here, not in the char32_t overload, because char to int is a
// promotion; letters are thus looked up by their ASCII value.
const glyph& glyph_of(int code) {
    return font::glyphs.at(code);
}

// The glyph a Unicode character shows; fails the test when the code page lacks it.
const glyph& glyph_of(char32_t character) {
    const int code = font::cp437_of(character);
    EXPECT_GE(code, 0) << "no code for U+" << std::hex << static_cast<unsigned>(character);
    // The expectation above has already failed for a missing character; code 0 still hands back a
    // glyph, where at(-1) would throw out of the test.
    return glyph_of(code < 0 ? 0 : code);
}

bool is_lit(const glyph& rows, int row, int column) {
    // Bit 7 of a row byte is column 0: column 2 tests 0x20.
    return (rows[row] & (0x80u >> column)) != 0;
}

int lit_in_row(const glyph& rows, int row) {
    // Each set bit is one lit pixel, so the count is the row's width in pixels.
    return std::popcount(rows[row]);
}

int lit_in_column(const glyph& rows, int column) {
    int count = 0;
    for (int row = 0; row < font::glyph_height; ++row) count += is_lit(rows, row, column);
    return count;
}

// These four searches return -1 for a blank glyph.
int first_lit_row(const glyph& rows) {
    for (int row = 0; row < font::glyph_height; ++row) {
        if (rows[row] != 0) return row;
    }
    return -1;
}

int last_lit_row(const glyph& rows) {
    for (int row = font::glyph_height - 1; row >= 0; --row) {
        if (rows[row] != 0) return row;
    }
    return -1;
}

int first_lit_column(const glyph& rows) {
    for (int column = 0; column < font::glyph_width; ++column) {
        if (lit_in_column(rows, column) != 0) return column;
    }
    return -1;
}

int last_lit_column(const glyph& rows) {
    for (int column = font::glyph_width - 1; column >= 0; --column) {
        if (lit_in_column(rows, column) != 0) return column;
    }
    return -1;
}

// One text line per row, # lit and . dark, each begun with a newline so the picture starts on its
// own line under the failure message.
std::string picture(const glyph& rows) {
    std::string text;
    for (int row = 0; row < font::glyph_height; ++row) {
        text += '\n';
        for (int column = 0; column < font::glyph_width; ++column) {
            text += is_lit(rows, row, column) ? '#' : '.';
        }
    }
    return text;
}

TEST(font_glyphs, block_and_blank_glyphs_cover_their_part_of_the_cell) {
    struct block_case {
        int code;
        std::uint8_t upper_rows;  // rows 0-6
        std::uint8_t lower_rows;  // rows 7-13
    };
    const block_case cases[] = {
        {219, 0xFF, 0xFF},  // full block
        {220, 0x00, 0xFF},  // lower half block
        {221, 0xF0, 0xF0},  // left half block: bit 7 is the leftmost pixel
        {222, 0x0F, 0x0F},  // right half block
        {223, 0xFF, 0x00},  // upper half block
        {0, 0x00, 0x00},    // blank
        {32, 0x00, 0x00},   // space
        {255, 0x00, 0x00},  // no-break space
    };
    for (const block_case& tested : cases) {
        const glyph& rows = glyph_of(tested.code);
        for (int row = 0; row < font::glyph_height; ++row) {
            // Rows above glyph_height / 2 must hold upper_rows and the rest lower_rows: the left
            // half block reads 0xF0 on every row, and with reversed bit order it would read 0x0F.
            EXPECT_EQ(rows[row],
                      row < font::glyph_height / 2 ? tested.upper_rows : tested.lower_rows)
                << "code " << tested.code << ", row " << row << picture(rows);
        }
    }
}

TEST(font_glyphs, arrows_have_their_head_on_the_side_they_point_to) {
    enum class direction { up, down, right, left };
    struct arrow_case {
        char32_t character;
        int code;
        direction points;
    };
    const arrow_case cases[] = {
        {U'↑', 24, direction::up},
        {U'↓', 25, direction::down},
        {U'→', 26, direction::right},
        {U'←', 27, direction::left},
    };
    for (const arrow_case& tested : cases) {
        EXPECT_EQ(font::cp437_of(tested.character), tested.code);
        const glyph& rows = glyph_of(tested.code);
        // Vertical arrows are measured row by row, the others column by column; a line below is a
        // row or a column accordingly.
        const bool vertical = tested.points == direction::up || tested.points == direction::down;
        const int first = vertical ? first_lit_row(rows) : first_lit_column(rows);
        const int last = vertical ? last_lit_row(rows) : last_lit_column(rows);
        // A blank glyph gives -1 at both ends and a one-line glyph equal ends; either stops the
        // test here.
        ASSERT_LT(first, last) << "code " << tested.code << picture(rows);
        // The head is the widest part across the shaft; the tip is a single line narrower.
        int head = first;
        int head_width = 0;
        for (int line = first; line <= last; ++line) {
            const int width = vertical ? lit_in_row(rows, line) : lit_in_column(rows, line);
            // The strict comparison keeps the first of equally wide lines.
            if (width > head_width) {
                head = line;
                head_width = width;
            }
        }
        const bool toward_start =
            tested.points == direction::up || tested.points == direction::left;
        const int tip = toward_start ? first : last;
        const int tip_width = vertical ? lit_in_row(rows, tip) : lit_in_column(rows, tip);
        EXPECT_LT(tip_width, head_width) << "code " << tested.code << picture(rows);
        if (toward_start) {
            // The head must lie before the middle of the lit span; doubling keeps the comparison
            // in integers. With first 1 and last 10 the middle is 5.5, and a head at 3 passes as 6
            // < 11.
            EXPECT_LT(2 * head, first + last) << "code " << tested.code << picture(rows);
        } else {
            EXPECT_GT(2 * head, first + last) << "code " << tested.code << picture(rows);
        }
    }
}

TEST(font_glyphs, letters_sit_on_the_baseline_and_descenders_go_below_it) {
    // Letters without descenders end exactly on the row above the baseline.
    for (const char letter : std::string("aAeHmxz")) {
        EXPECT_EQ(last_lit_row(glyph_of(letter)), last_row_above_baseline)
            << letter << picture(glyph_of(letter));
    }
    for (const char letter : std::string("gjpqy")) {
        EXPECT_GT(last_lit_row(glyph_of(letter)), last_row_above_baseline)
            << letter << picture(glyph_of(letter));
    }
    const glyph& underscore = glyph_of('_');
    EXPECT_EQ(first_lit_row(underscore), last_lit_row(underscore)) << picture(underscore);
    EXPECT_GT(first_lit_row(underscore), last_row_above_baseline) << picture(underscore);
    // The underscore must be one row, below the baseline, with all eight bits of its row byte lit.
    EXPECT_EQ(underscore[last_lit_row(underscore)], 0xFF) << picture(underscore);
}

TEST(font_glyphs, letters_and_digits_leave_the_top_and_bottom_rows_for_line_spacing) {
    // std::string stops at the literal's terminating null, so only the 62 letters and digits are
    // checked.
    for (const char character :
         std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789")) {
        const glyph& rows = glyph_of(character);
        // A blank glyph would meet the two checks below trivially, so it fails here first.
        EXPECT_NE(first_lit_row(rows), -1) << character << " is blank";
        EXPECT_EQ(rows.front(), 0) << character << picture(rows);
        EXPECT_EQ(rows.back(), 0) << character << picture(rows);
    }
}

TEST(font_glyphs, symmetric_letters_mirror_left_to_right) {
    for (const char character : std::string("AHOTVXo8")) {
        const glyph& rows = glyph_of(character);
        // Symmetry is judged within the glyph's lit columns, not the whole cell, so a letter one
        // pixel off the cell's centre still passes.
        const int left = first_lit_column(rows);
        const int right = last_lit_column(rows);
        for (int row = 0; row < font::glyph_height; ++row) {
            for (int offset = 0; left + offset <= right; ++offset) {
                EXPECT_EQ(is_lit(rows, row, left + offset), is_lit(rows, row, right - offset))
                    << character << ", row " << row << picture(rows);
            }
        }
    }
}

TEST(font_glyphs, accented_letters_are_their_base_letter_under_the_accent) {
    struct accent_case {
        char32_t accented;
        char base;
        bool acute;  // the accent rises to the right; a grave one rises to the left
    };
    const accent_case cases[] = {
        {U'é', 'e', true},
        {U'è', 'e', false},
        {U'á', 'a', true},
        {U'à', 'a', false},
    };
    for (const accent_case& tested : cases) {
        const glyph& accented = glyph_of(tested.accented);
        // tested.base is a char, so this goes through the int overload by ASCII value.
        const glyph& base = glyph_of(tested.base);
        const int body_top = first_lit_row(base);
        // One empty row and at least one accent row must fit above the body, which keeps body_top
        // - 2 a valid row.
        ASSERT_GT(body_top, 1) << tested.base << picture(base);
        for (int row = body_top; row < font::glyph_height; ++row) {
            EXPECT_EQ(accented[row], base[row])
                << tested.base << ", row " << row << picture(accented);
        }
        // The accent stands apart from the body, one empty row above it.
        EXPECT_EQ(accented[body_top - 1], 0) << picture(accented);
        const int accent_top = first_lit_row(accented);
        const int accent_bottom = body_top - 2;
        // At least two accent rows are needed to tell which way it slopes.
        ASSERT_LT(accent_top, accent_bottom) << picture(accented);
        const auto leftmost_in_row = [&](int row) {
            for (int column = 0; column < font::glyph_width; ++column) {
                if (is_lit(accented, row, column)) return column;
            }
            // An empty row reports glyph_width, so it counts as lying right of any lit row.
            return font::glyph_width;
        };
        if (tested.acute) {
            EXPECT_GT(leftmost_in_row(accent_top), leftmost_in_row(accent_bottom))
                << picture(accented);
        } else {
            EXPECT_LT(leftmost_in_row(accent_top), leftmost_in_row(accent_bottom))
                << picture(accented);
        }
    }
}

TEST(font_cp437, finds_the_code_of_a_character_or_none) {
    struct lookup_case {
        char32_t character;
        int code;
    };
    // Characters outside the code page give -1, as do values past the last Unicode code point and
    // the control characters U+0000, U+000A and U+007F, while ⌂ takes code 127.
    const lookup_case cases[] = {
        {U'é', 130},         {U'à', 133},
        {U'è', 138},         {U'ê', 136},
        {U'ç', 135},         {U'ß', 225},
        {U'²', 253},         {U'\u00A0', 255},
        {U'☺', 1},           {U'↑', 24},
        {U'▼', 31},          {U'⌂', 127},
        {U'█', 219},         {U'A', 65},
        {U' ', 32},          {U'~', 126},
        {U'€', -1},          {U'\0', -1},
        {U'\n', -1},         {U'\x7F', -1},
        {U'\U0010FFFF', -1}, {char32_t{0xFFFFFFFF}, -1},
    };
    for (const lookup_case& tested : cases) {
        EXPECT_EQ(font::cp437_of(tested.character), tested.code)
            << "U+" << std::hex << static_cast<unsigned>(tested.character);
    }
}

TEST(font_cp437, printable_ascii_shows_itself) {
    for (int code = 32; code < 127; ++code) {
        // Codes 32 to 126 stand for the Unicode character of the same value.
        EXPECT_EQ(font::unicode_of[code], static_cast<char32_t>(code)) << code;
    }
}

TEST(font_cp437, every_code_comes_back_from_its_character) {
    // Code 0 is left out, since U+0000 has no code. A character listed for two codes would map
    // back to only one of them, so the loop also rules out duplicates among codes 1 to 255.
    for (int code = 1; code < 256; ++code) {
        EXPECT_EQ(font::cp437_of(font::unicode_of[code]), code)
            << "U+" << std::hex << static_cast<unsigned>(font::unicode_of[code]);
    }
}

}  // namespace
