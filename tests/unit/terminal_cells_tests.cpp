#include <gtest/gtest.h>

#include <string>

#include "screen/model/font.h"
#include "screen/model/text_screen.h"
#include "screen/text_terminal/terminal_cells.h"

// Found by argument-dependent lookup, so in the cell's own (global) namespace.
std::ostream& operator<<(std::ostream& out, const TerminalCell& cell) {
    return out << "{code " << int{cell.code} << ", fg " << int{cell.foreground} << ", bg "
               << int{cell.background} << "}";
}

namespace {

constexpr int black = 0;

bool is_blank(int code) {
    return code == 0 || code == ' ' || code == 255;
}

// Paints one cell of a picture with a glyph pattern in two colours, as printing would.
void paint_cell(TextScreen::Picture& picture, int row, int column, int code, int fg, int bg) {
    for (int y = 0; y < cell_height; ++y) {
        for (int x = 0; x < cell_width; ++x) {
            const bool set = (font::glyphs[code][y] & (0x80u >> x)) != 0;
            picture[((row - 1) * cell_height + y) * screen_width + (column - 1) * cell_width + x] =
                static_cast<std::uint8_t>(set ? fg : bg);
        }
    }
}

// The cell drawn back into a picture must give the same pixels.
bool shows_same_pixels(const TextScreen::Picture& picture, int row, int column,
                       const TerminalCell& cell) {
    TextScreen::Picture drawn{};
    paint_cell(drawn, row, column, cell.code, cell.foreground, cell.background);
    for (int y = (row - 1) * cell_height; y < row * cell_height; ++y) {
        for (int x = (column - 1) * cell_width; x < column * cell_width; ++x) {
            if (drawn[y * screen_width + x] != picture[y * screen_width + x]) return false;
        }
    }
    return true;
}

TEST(RecoverCell, EveryPrintedGlyphIsReadBackWithItsColours) {
    for (int code = 0; code < 256; ++code) {
        TextScreen screen;
        screen.set_foreground(14);
        screen.move_to(7, 33);
        if (code == 7 || code == 8 || code == 9 || code == 10 || code == 13) {
            // Control codes act when printed; their glyphs are painted directly.
            TextScreen::Picture picture{};
            paint_cell(picture, 7, 33, code, 14, black);
            EXPECT_EQ(recover_cell(picture, 7, 33, black),
                      (TerminalCell{std::uint8_t(code), 14, 0}))
                << "code " << code;
            continue;
        }
        screen.print(std::string(1, static_cast<char>(code)));
        const TerminalCell expected = is_blank(code) ? TerminalCell{' ', 0, 0}
                                      : code == 219  ? TerminalCell{219, 14, 14}
                                                     : TerminalCell{std::uint8_t(code), 14, 0};
        EXPECT_EQ(recover_cell(screen.picture(), 7, 33, black), expected) << "code " << code;
    }
}

TEST(RecoverCell, OneColourIsASpaceOnTheBackgroundOrASolidBlock) {
    TextScreen::Picture picture{};
    paint_cell(picture, 1, 1, 219, 12, black);
    paint_cell(picture, 1, 2, ' ', 12, 5);
    EXPECT_EQ(recover_cell(picture, 1, 1, black), (TerminalCell{219, 12, 12}));
    EXPECT_EQ(recover_cell(picture, 1, 2, black), (TerminalCell{219, 5, 5}));
    EXPECT_EQ(recover_cell(picture, 1, 2, 5), (TerminalCell{' ', 5, 5}));
    EXPECT_EQ(recover_cell(picture, 1, 3, black), (TerminalCell{' ', 0, 0}));
}

// • and ◘, ○ and ◙, ▄ and ▀, ▌ and ▐ are each other's inverse: either reading shows the same
// pixels, and the one on the screen's background is chosen.
TEST(RecoverCell, AnInverseGlyphIsReadOnTheScreensBackground) {
    const int pairs[][2] = {{7, 8}, {9, 10}, {220, 223}, {221, 222}};
    for (const auto& pair : pairs) {
        for (const int code : pair) {
            TextScreen::Picture picture{};
            paint_cell(picture, 25, 80, code, 10, black);
            EXPECT_EQ(recover_cell(picture, 25, 80, black),
                      (TerminalCell{std::uint8_t(code), 10, 0}));

            paint_cell(picture, 25, 80, code, 10, 4);
            const TerminalCell on_red = recover_cell(picture, 25, 80, black);
            EXPECT_TRUE(shows_same_pixels(picture, 25, 80, on_red)) << "code " << code << on_red;
        }
    }
}

TEST(RecoverCell, PixelsThatAreNoGlyphShowTheirMostCommonColour) {
    TextScreen::Picture picture{};
    paint_cell(picture, 3, 3, 'A', 12, 9);  // 'A' has fewer set pixels than unset ones
    picture[(2 * cell_height) * screen_width + 2 * cell_width] = 14;
    EXPECT_EQ(recover_cell(picture, 3, 3, black), (TerminalCell{219, 9, 9}));

    paint_cell(picture, 3, 4, 'A', 12, black);
    picture[(2 * cell_height) * screen_width + 3 * cell_width] = 14;
    EXPECT_EQ(recover_cell(picture, 3, 4, black), (TerminalCell{' ', 0, 0}));

    // Two colours in a pattern that no glyph has either way round: one pixel apart.
    paint_cell(picture, 3, 5, ' ', 11, 11);
    picture[(2 * cell_height + 5) * screen_width + 4 * cell_width + 3] = 2;
    std::array<std::uint8_t, font::glyph_height> dot{};
    dot[5] = 0x10;
    for (const auto& glyph : font::glyphs) ASSERT_NE(glyph, dot) << "pick a pattern no glyph has";
    EXPECT_EQ(recover_cell(picture, 3, 5, black), (TerminalCell{219, 11, 11}));
}

// The reader follows the screen through the dirty rows it is given.
TEST(CellReader, FollowsPrintingScrollingAndClearing) {
    TextScreen screen;
    CellReader reader;
    const auto expect_cells_match = [&](const char* when) {
        for (int row = 1; row <= text_rows; ++row) {
            for (int column = 1; column <= text_columns; ++column) {
                ASSERT_EQ(reader.cells()[(row - 1) * text_columns + column - 1],
                          recover_cell(screen.picture(), row, column, black))
                    << when << ": row " << row << ", column " << column;
            }
        }
    };
    reader.update(screen.picture(), screen.take_dirty(), black);
    expect_cells_match("at start");

    screen.set_foreground(13);
    screen.move_to(24, 78);
    screen.print("abc\xdb");
    reader.update(screen.picture(), screen.take_dirty(), black);
    EXPECT_EQ(reader.cells()[23 * text_columns + 77], (TerminalCell{'a', 13, 0}));
    expect_cells_match("after printing");

    screen.move_to(25, 1);
    screen.print("\n");  // scrolls the whole picture up one row
    reader.update(screen.picture(), screen.take_dirty(), black);
    EXPECT_EQ(reader.cells()[22 * text_columns + 77], (TerminalCell{'a', 13, 0}));
    expect_cells_match("after scrolling");

    screen.clear();
    reader.update(screen.picture(), screen.take_dirty(), black);
    expect_cells_match("after clearing");
}

}  // namespace
