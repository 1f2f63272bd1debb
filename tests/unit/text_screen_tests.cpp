/*
 * Checks TextScreen, which keeps a text position and colours and draws each printed character as a
 * font glyph into a pixel picture made of cells cell_width by cell_height pixels. Most tests drive
 * it only through move_to, print, line_end and clear, then read pixels back through cell_shows,
 * which rebuilds the expected cell from font::glyphs. Other tests cover the move held after the
 * last cell and the scroll that later carries it out, the pixel rows reported as changed, and the
 * focus a partial view must keep in sight. Each test builds its own screen, so no state passes
 * between tests.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "screen/model/font.h"
#include "screen/model/text_screen.h"

// Lets gtest describe a cell position in failure messages.
void PrintTo(const CellPosition& cell, std::ostream* out) {
    *out << "row " << cell.row << ", column " << cell.column;
}

namespace {

// True when every pixel of the cell shows the glyph of `code` in the given colours.
bool cell_shows(const TextScreen& screen, int row, int column, unsigned char code, int fg, int bg) {
    // Cells are 1-based and pixels 0-based, so row 3, column 7 starts at pixel column 6 *
    // cell_width and pixel row 2 * cell_height.
    const int x0 = (column - 1) * cell_width;
    const int y0 = (row - 1) * cell_height;
    for (int y = 0; y < cell_height; ++y) {
        for (int x = 0; x < cell_width; ++x) {
            // Each glyph row is read from its high bit, so pixel x of the row is bit 7 - x. Off
            // bits must show the background, so stray pixels left by an earlier glyph also fail
            // the check.
            const bool on = font::glyphs[code][y] & (0x80 >> x);
            if (screen.pixel(x0 + x, y0 + y) != (on ? fg : bg)) return false;
        }
    }
    return true;
}

bool row_is_blank(const TextScreen& screen, int row) {
    for (int column = 1; column <= text_columns; ++column) {
        // Blank means a white-on-black space in every column up to text_columns, which is what a
        // row scrolled in or cleared shows with the default colours.
        if (!cell_shows(screen, row, column, ' ', 15, 0)) return false;
    }
    return true;
}

struct Cell {
    int row;
    int column;
    char code;
};

// A start position, the text printed there, the position expected afterwards and the cells that
// must then show given characters. Cells not listed are not checked.
struct PrintCase {
    const char* name;
    int start_row;
    int start_column;
    std::string text;
    int end_row;
    int end_column;
    std::vector<Cell> cells;  // cells that must show these characters in white on black
};

class Printing : public testing::TestWithParam<PrintCase> {};

TEST_P(Printing, DrawsGlyphsAndMovesTheTextPosition) {
    const PrintCase& c = GetParam();
    TextScreen screen;
    screen.move_to(c.start_row, c.start_column);
    // print returns 0 here because none of the texts holds a bell; the bell test shows that it
    // counts bells.
    EXPECT_EQ(screen.print(c.text), 0);
    EXPECT_EQ(screen.row(), c.end_row);
    EXPECT_EQ(screen.column(), c.end_column);
    for (const Cell& cell : c.cells) {
        EXPECT_TRUE(
            cell_shows(screen, cell.row, cell.column, static_cast<unsigned char>(cell.code), 15, 0))
            << "cell " << cell.row << "," << cell.column;
    }
}

// Tab stops fall every 8 columns from column 1, so from 1, or from the stop at 9, the next
// character lands on 9 or 17. From 79 no stop is left, so the position wraps to row 6, column 1.
// The explicit length keeps the embedded NUL, whose cell 1,2 is not checked. The last argument
// names each instance after its case.
INSTANTIATE_TEST_SUITE_P(
    Rules, Printing,
    testing::Values(
        PrintCase{"MovesOneColumnPerCharacter", 1, 1, "AB", 1, 3, {{1, 1, 'A'}, {1, 2, 'B'}}},
        PrintCase{
            "WrapsAfterColumn80", 3, 79, "XYZ", 4, 2, {{3, 79, 'X'}, {3, 80, 'Y'}, {4, 1, 'Z'}}},
        PrintCase{
            "BackspaceMovesLeftWithoutErasing", 2, 5, "ab\bc", 2, 7, {{2, 5, 'a'}, {2, 6, 'c'}}},
        PrintCase{"BackspaceStopsAtColumn1", 2, 1, "\b\bq", 2, 2, {{2, 1, 'q'}}},
        PrintCase{"TabGoesToTheNextStop", 5, 1, "\tT", 5, 10, {{5, 9, 'T'}}},
        PrintCase{"TabFromAStopGoesToTheNextOne", 5, 9, "\tT", 5, 18, {{5, 17, 'T'}}},
        PrintCase{"TabPastTheLastStopWraps", 5, 79, "\tT", 6, 2, {{6, 1, 'T'}}},
        PrintCase{
            "LineFeedGoesToColumn1OfTheNextRow", 7, 10, "a\nb", 8, 2, {{7, 10, 'a'}, {8, 1, 'b'}}},
        PrintCase{"CarriageReturnGoesToColumn1", 9, 10, "ab\rc", 9, 2, {{9, 1, 'c'}, {9, 11, 'b'}}},
        PrintCase{"ArrowsAndBlockAreGlyphs",
                  1,
                  1,
                  "\x18\x19\x1a\x1b\xdb",
                  1,
                  6,
                  {{1, 1, '\x18'}, {1, 2, '\x19'}, {1, 3, '\x1a'}, {1, 4, '\x1b'}, {1, 5, '\xdb'}}},
        PrintCase{"OtherControlCodesAreGlyphs",
                  1,
                  1,
                  std::string("\x01\x00\x0c\x1f\x7f", 5),
                  1,
                  6,
                  {{1, 1, '\x01'}, {1, 3, '\x0c'}, {1, 4, '\x1f'}, {1, 5, '\x7f'}}}),
    [](const testing::TestParamInfo<PrintCase>& info) { return info.param.name; });

// A fresh screen has foreground 15, background 0 and the position at 1,1, and every pixel is
// background.
TEST(TextScreen, OpensBlackWithWhiteTextAtTheFirstCell) {
    TextScreen screen;
    EXPECT_EQ(screen.row(), 1);
    EXPECT_EQ(screen.column(), 1);
    EXPECT_EQ(screen.foreground(), 15);
    EXPECT_EQ(screen.background(), 0);
    for (auto pixel : screen.picture()) ASSERT_EQ(pixel, 0);
}

TEST(TextScreen, UsesOnlyTheLowFourBitsOfTheColour) {
    TextScreen screen;
    // 0x1c keeps its low four bits, 12; -1 has every bit set, so it becomes 15.
    screen.set_foreground(0x1c);
    screen.print("\xdb");
    EXPECT_TRUE(cell_shows(screen, 1, 1, 0xdb, 12, 0));
    screen.set_foreground(-1);
    screen.print("A");
    EXPECT_TRUE(cell_shows(screen, 1, 2, 'A', 15, 0));
}

TEST(TextScreen, PaintsEveryPixelOfTheCell) {
    TextScreen screen;
    // The first glyph leaves foreground pixels in the cell, and 'i' in colour 9 must repaint them
    // with background wherever its own bits are off.
    screen.print("\xdb");
    screen.move_to(1, 1);
    screen.set_foreground(9);
    screen.print("i");
    EXPECT_TRUE(cell_shows(screen, 1, 1, 'i', 9, 0));
}

// The whole picture, as a backend draws it row by row from the cells, shows every printable
// glyph in every colour pixel for pixel as the screen reads them one at a time.
TEST(TextScreen, ThePictureShowsEachPixelAsTheCellsDo) {
    // These codes move the position or beep instead of drawing, so they are replaced by '?' to
    // keep the i-th print in the i-th cell. NUL and 0x7f stay, as they draw glyphs.
    const std::string control_codes = "\a\b\t\n\r";
    TextScreen screen;
    // Each code 0-255 goes through in turn while the foreground cycles through all 16 colours,
    // filling all but the last cell.
    for (int i = 0; i < text_rows * text_columns - 1; ++i) {
        const char code = static_cast<char>(i % 256);
        screen.set_foreground(i % 16);
        screen.print(std::string(1, control_codes.find(code) == std::string::npos ? code : '?'));
    }
    const TextScreen::Picture picture = screen.picture();
    for (int y = 0; y < screen_height; ++y) {
        for (int x = 0; x < screen_width; ++x) {
            // The picture is one flat row-major array, screen_width pixels to a row.
            ASSERT_EQ(picture[y * screen_width + x], screen.pixel(x, y)) << x << ", " << y;
        }
    }
}

TEST(TextScreen, BellBeepsAndDrawsNothing) {
    TextScreen screen;
    screen.move_to(4, 4);
    // print returns the number of bells, here 2, and leaves both the position and the picture
    // untouched.
    EXPECT_EQ(screen.print("\a\a"), 2);
    EXPECT_EQ(screen.column(), 4);
    for (auto pixel : screen.picture()) ASSERT_EQ(pixel, 0);
}

TEST(TextScreen, HoldsTheMoveAfterTheLastCellSoTheScreenDoesNotScroll) {
    TextScreen screen;
    screen.print("top");
    screen.move_to(25, 79);
    // Q fills 25,80 and the position then reads 25,80 with the move to the next row only held, so
    // "top" stays on row 1 instead of scrolling off.
    screen.print("PQ");
    EXPECT_TRUE(screen.move_held());
    EXPECT_EQ(screen.row(), 25);
    EXPECT_EQ(screen.column(), 80);
    EXPECT_TRUE(cell_shows(screen, 1, 1, 't', 15, 0));
    EXPECT_TRUE(cell_shows(screen, 25, 79, 'P', 15, 0));
    EXPECT_TRUE(cell_shows(screen, 25, 80, 'Q', 15, 0));
}

TEST(TextScreen, TheNextPrintCarriesOutTheHeldMoveAndScrolls) {
    TextScreen screen;
    screen.move_to(25, 80);
    screen.print("Q");
    // The move held after Q is carried out when R prints: the picture scrolls up one row, moving Q
    // to 24,80, and R lands at 25,1.
    screen.print("R");
    EXPECT_TRUE(cell_shows(screen, 24, 80, 'Q', 15, 0));
    EXPECT_TRUE(cell_shows(screen, 25, 1, 'R', 15, 0));
    EXPECT_EQ(screen.row(), 25);
    EXPECT_EQ(screen.column(), 2);
}

TEST(TextScreen, MoveToAndClearCancelTheHeldMove) {
    TextScreen screen;
    screen.move_to(25, 80);
    screen.print("Q");
    // move_to drops the held move, so the second Q overwrites 25,80 and nothing scrolls. clear
    // drops it too, so b lands at 1,1 and row 25 stays blank.
    screen.move_to(25, 80);
    EXPECT_FALSE(screen.move_held());
    screen.print("Q");
    screen.move_to(1, 1);
    screen.print("a");
    EXPECT_TRUE(cell_shows(screen, 25, 80, 'Q', 15, 0));
    EXPECT_TRUE(cell_shows(screen, 1, 1, 'a', 15, 0));

    screen.move_to(25, 80);
    screen.print("Q");
    screen.clear();
    EXPECT_FALSE(screen.move_held());
    screen.print("b");
    EXPECT_TRUE(cell_shows(screen, 1, 1, 'b', 15, 0));
    EXPECT_TRUE(row_is_blank(screen, 25));
}

TEST(TextScreen, ScrollsTheWholePictureBelowRow25) {
    TextScreen screen;
    screen.print("top");
    screen.move_to(25, 1);
    screen.set_foreground(14);
    // The line feed on row 25 scrolls: "last" moves up to row 24 in its colour 14, a blank row
    // comes in and "top" leaves the picture.
    screen.print("last\n");
    EXPECT_TRUE(cell_shows(screen, 24, 1, 'l', 14, 0));
    EXPECT_TRUE(row_is_blank(screen, 25));
    EXPECT_EQ(screen.row(), 25);
    EXPECT_EQ(screen.column(), 1);
    for (int column = 1; column <= 3; ++column) {
        EXPECT_FALSE(cell_shows(screen, 1, column, "top"[column - 1], 15, 0));
    }
}

TEST(TextScreen, LineEndAfterAFullRowLeavesAnEmptyRow) {
    TextScreen screen;
    // The 80 characters wrap the position to 2,1 by themselves. line_end still moves down a row
    // rather than counting the wrap as its line end, which leaves row 2 empty.
    screen.print(std::string(80, 'x'));
    EXPECT_EQ(screen.row(), 2);
    EXPECT_EQ(screen.column(), 1);
    screen.line_end();
    EXPECT_EQ(screen.row(), 3);
    screen.line_end();
    EXPECT_EQ(screen.row(), 4);
    EXPECT_EQ(screen.column(), 1);
}

TEST(TextScreen, ClearFillsWithTheBackgroundAndGoesHome) {
    TextScreen screen;
    screen.move_to(10, 10);
    screen.print("hello");
    screen.clear();
    EXPECT_EQ(screen.row(), 1);
    EXPECT_EQ(screen.column(), 1);
    for (auto pixel : screen.picture()) ASSERT_EQ(pixel, 0);
}

TEST(TextScreen, MoveToClampsToTheScreen) {
    TextScreen screen;
    screen.move_to(0, 81);
    EXPECT_EQ(screen.row(), 1);
    EXPECT_EQ(screen.column(), 80);
    screen.move_to(99, -5);
    EXPECT_EQ(screen.row(), 25);
    EXPECT_EQ(screen.column(), 1);
}

TEST(TextScreen, ReportsOnlyTheRowsThatChanged) {
    TextScreen screen;
    // DirtyRows is a half-open range of pixel rows. A fresh screen reports all of it once, and
    // take_dirty then resets it to empty.
    EXPECT_EQ(screen.take_dirty().last, screen_height);
    EXPECT_TRUE(screen.take_dirty().empty());
    screen.move_to(3, 7);
    screen.print("a");
    const DirtyRows one_cell = screen.take_dirty();
    // Row 3 covers pixel rows 28 to 42, so cells are 14 pixels high here. Cells on rows 2 and 5
    // give a single span, 14-70, that takes in the rows between them, and a scroll marks the whole
    // picture.
    EXPECT_EQ(one_cell.first, 28);
    EXPECT_EQ(one_cell.last, 42);
    screen.move_to(2, 1);
    screen.print("b");
    screen.move_to(5, 1);
    screen.print("c");
    const DirtyRows two_cells = screen.take_dirty();
    EXPECT_EQ(two_cells.first, 14);
    EXPECT_EQ(two_cells.last, 70);
    screen.move_to(25, 1);
    screen.print("\n");
    const DirtyRows scrolled = screen.take_dirty();
    EXPECT_EQ(scrolled.first, 0);
    EXPECT_EQ(scrolled.last, screen_height);
}

// What a view of part of the screen keeps in sight after each kind of operation.
TEST(TextScreen, FocusIsTheLastGlyphDrawnOrTheTextPositionAfterALaterMove) {
    struct Case {
        const char* name;
        // A captureless lambda converts to this function pointer, so all cases fit in one array.
        void (*operations)(TextScreen&);
        CellPosition focus;
    };
    // The focus is the cell of the last glyph drawn, even when the position has moved past it or
    // its move is held. A tab's focus is the last space it drew (5,8 from 5,1), and a bell leaves
    // the focus on the glyph before it. clear leaves the focus where the program drew, although
    // the position goes home. move_to, line_end, backspace, carriage return and line feed put the
    // focus on the new text position.
    const Case cases[] = {
        {"opened", [](TextScreen&) {}, {1, 1}},
        {"a glyph: its cell, not the position after it",
         [](TextScreen& s) {
             s.move_to(12, 40);
             s.print("\xdb");
         },
         {12, 40}},
        {"a glyph in column 80",
         [](TextScreen& s) {
             s.move_to(12, 80);
             s.print("\xdb");
         },
         {12, 80}},
        {"the last cell, its move held",
         [](TextScreen& s) {
             s.move_to(25, 80);
             s.print("\xdb");
         },
         {25, 80}},
        {"a tab: the last space it drew",
         [](TextScreen& s) {
             s.move_to(5, 1);
             s.print("\t");
         },
         {5, 8}},
        {"a bell does not move it",
         [](TextScreen& s) {
             s.move_to(5, 3);
             s.print("a\a");
         },
         {5, 3}},
        {"move_to after printing",
         [](TextScreen& s) {
             s.print("ab");
             s.move_to(7, 9);
         },
         {7, 9}},
        {"a line end",
         [](TextScreen& s) {
             s.move_to(3, 10);
             s.print("ab");
             s.line_end();
         },
         {4, 1}},
        {"a line end that scrolls",
         [](TextScreen& s) {
             s.move_to(25, 3);
             s.print("x");
             s.line_end();
         },
         {25, 1}},
        {"the held move carried out",
         [](TextScreen& s) {
             s.move_to(25, 80);
             s.print("x");
             s.carry_out_held_move();
         },
         {25, 1}},
        {"backspace",
         [](TextScreen& s) {
             s.move_to(2, 5);
             s.print("ab\b");
         },
         {2, 6}},
        {"carriage return",
         [](TextScreen& s) {
             s.move_to(2, 5);
             s.print("ab\r");
         },
         {2, 1}},
        {"line feed",
         [](TextScreen& s) {
             s.move_to(2, 5);
             s.print("ab\n");
         },
         {3, 1}},
        {"a clear leaves it where the program drew",
         [](TextScreen& s) {
             s.move_to(12, 40);
             s.print("\xdb");
             s.clear();
         },
         {12, 40}},
    };
    for (const Case& c : cases) {
        TextScreen screen;
        c.operations(screen);
        EXPECT_EQ(screen.focus(), c.focus) << c.name;
    }
}

}  // namespace
