/*
 * Checks that TerminalPainter turns a grid of code page cells into terminal output that leaves a
 * terminal showing exactly those cells, and that it writes only what changed. MiniTerminal
 * interprets the output as a terminal would, keeping each cell's character and colours.
 * expect_terminal_shows compares that record with the cells a TerminalView selects, overlaid with
 * the markers edge_markers() places. Tests run both colour depths over random cells and moving
 * views, pin the exact bytes of small updates, check utf8_of_code's mapping, and check which
 * terminal traits colour_depth_of treats as 24-bit colour.
 */
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "screen/model/palette.h"
#include "screen/text_terminal/terminal_painter.h"

// Makes failure messages name the depth instead of printing the enum's underlying value.
void PrintTo(ColourDepth depth, std::ostream* out) {
    *out << (depth == ColourDepth::true_colour ? "24-bit colour" : "16 colours");
}

namespace {

// A terminal reduced to what the painter may use: cursor positioning, SGR colours, clearing and
// UTF-8 characters. It records every cell's character and colours, and any write past the
// right edge (the painter must place each cell, never rely on wrapping) or any other sequence.
class MiniTerminal {
public:
    // Starts as a space in default colours. A clear instead fills cells with whatever colours are
    // current.
    struct Cell {
        std::string character = " ";
        std::string foreground = "default";
        std::string background = "default";
    };

    // cells_ is row-major, with rows * columns entries, and is addressed by 1-based row and
    // column.
    MiniTerminal(int rows, int columns)
        : rows_(rows), columns_(columns), cells_(static_cast<std::size_t>(rows * columns)) {}

    // Consumes one paint's output. Any escape must be CSI ending in H, J or m, and every other
    // byte starts one UTF-8 character placed at the cursor. A failed ASSERT returns only from
    // feed, but it still fails the test.
    void feed(const std::string& bytes) {
        for (std::size_t i = 0; i < bytes.size();) {
            if (bytes[i] == '\x1b') {
                ASSERT_LT(i + 1, bytes.size());
                ASSERT_EQ(bytes[i + 1], '[');
                // The first H, J or m after the bracket is taken as the final byte, and everything
                // between is handed to control() as parameters.
                const std::size_t final = bytes.find_first_of("HJm", i + 2);
                ASSERT_NE(final, std::string::npos);
                control(bytes.substr(i + 2, final - i - 2), bytes[final]);
                i = final + 1;
            } else {
                const auto lead = static_cast<unsigned char>(bytes[i]);
                // The length comes from the lead byte: below 0x80 it is 1, below 0xe0 it is 2,
                // below 0xf0 it is 3, otherwise 4. For example, a lead of 0xe2 takes three bytes
                // as one character.
                const std::size_t length = lead < 0x80 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
                put(bytes.substr(i, length));
                i += length;
            }
        }
    }

    // 1-based like the cursor, with no bounds check, so callers must stay within the grid.
    const Cell& at(int row, int column) const {
        return cells_[static_cast<std::size_t>((row - 1) * columns_ + column - 1)];
    }
    // Set when a character lands outside the grid. The painter must position every cell itself and
    // never rely on wrapping.
    bool wrote_past_the_edge() const { return past_edge_; }

private:
    // Splits the parameters on semicolons. H needs exactly row;column, J accepts only 2 and clears
    // every cell using the current colours, and m goes to sgr. An empty parameter list yields no
    // numbers.
    void control(const std::string& parameters, char final) {
        std::vector<int> numbers;
        std::istringstream in(parameters);
        for (std::string field; std::getline(in, field, ';');) numbers.push_back(std::stoi(field));
        if (final == 'H') {
            ASSERT_EQ(numbers.size(), 2u);
            row_ = numbers[0];
            column_ = numbers[1];
        } else if (final == 'J') {
            ASSERT_EQ(parameters, "2");
            for (Cell& cell : cells_) cell = Cell{" ", foreground_, background_};
        } else {
            sgr(numbers);
        }
    }

    // Understands reset, 38;2;r;g;b and 48;2;r;g;b for 24-bit colour, and the basic and bright
    // colour numbers as "ansi N" with N from 0 to 15; for example, 91 gives ansi 9 and 44 gives
    // ansi 4. Any other number fails the test.
    void sgr(const std::vector<int>& numbers) {
        for (std::size_t i = 0; i < numbers.size(); ++i) {
            const int n = numbers[i];
            if (n == 0) {
                foreground_ = background_ = "default";
            } else if ((n == 38 || n == 48) && i + 4 < numbers.size() && numbers[i + 1] == 2) {
                const std::string rgb = std::to_string(numbers[i + 2]) + "," +
                                        std::to_string(numbers[i + 3]) + "," +
                                        std::to_string(numbers[i + 4]);
                (n == 38 ? foreground_ : background_) = rgb;
                // Skips the 2 and the three components, so they are not read as colour numbers.
                i += 4;
            } else if ((n >= 30 && n <= 37) || (n >= 90 && n <= 97)) {
                foreground_ = "ansi " + std::to_string(n >= 90 ? n - 90 + 8 : n - 30);
            } else if ((n >= 40 && n <= 47) || (n >= 100 && n <= 107)) {
                background_ = "ansi " + std::to_string(n >= 100 ? n - 100 + 8 : n - 40);
            } else {
                ADD_FAILURE() << "unexpected SGR " << n;
            }
        }
    }

    // A character off the grid is not stored and the cursor stays put. Otherwise it fills the cell
    // and the cursor moves right without wrapping, so a character after the last column without a
    // new H is flagged.
    void put(const std::string& character) {
        if (row_ < 1 || row_ > rows_ || column_ < 1 || column_ > columns_) {
            past_edge_ = true;
            return;
        }
        cells_[static_cast<std::size_t>((row_ - 1) * columns_ + column_ - 1)] =
            Cell{character, foreground_, background_};
        ++column_;
    }

    int rows_;
    int columns_;
    std::vector<Cell> cells_;
    int row_ = 1;
    int column_ = 1;
    std::string foreground_ = "default";
    std::string background_ = "default";
    bool past_edge_ = false;
};

// The string MiniTerminal records for a palette colour under 24-bit colour.
std::string rgb_of(int colour) {
    const Rgb& rgb = palette[static_cast<std::size_t>(colour)];
    return std::to_string(rgb.red) + "," + std::to_string(rgb.green) + "," +
           std::to_string(rgb.blue);
}

// The ANSI number a terminal without 24-bit colour is asked for, for each palette colour.
const std::array<int, 16> expected_ansi{0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

// What MiniTerminal should record for palette colour 0 to 15 at the given depth.
std::string colour_name(ColourDepth depth, int colour) {
    return depth == ColourDepth::true_colour
               ? rgb_of(colour)
               : "ansi " + std::to_string(expected_ansi[static_cast<std::size_t>(colour)]);
}

// The terminal shows the view's part of the cells, its markers in their place.
void expect_terminal_shows(const MiniTerminal& terminal, const TerminalCells& cells,
                           ColourDepth depth, const TerminalView& view) {
    // The markers depend on the view alone, and they overlay picture cells.
    const std::vector<EdgeMarker> markers = edge_markers(view);
    const auto expect_cell = [&](int row, int column, const TerminalCell& cell) {
        const MiniTerminal::Cell& shown = terminal.at(row, column);
        ASSERT_EQ(shown.character, utf8_of_code(cell.code)) << row << "," << column;
        ASSERT_EQ(shown.foreground, colour_name(depth, cell.foreground)) << row << "," << column;
        ASSERT_EQ(shown.background, colour_name(depth, cell.background)) << row << "," << column;
    };
    for (int row = 1; row <= view.rows; ++row) {
        for (int column = 1; column <= view.columns; ++column) {
            // view.top and view.left are 1-based positions in the picture, so terminal cell (1, 1)
            // shows picture cell (top, left). For example, top 2 and left 1 reads from index
            // text_columns onward.
            TerminalCell cell = cells[(view.top + row - 2) * text_columns + view.left + column - 2];
            // A marker replaces whatever picture cell would show at its position.
            for (const EdgeMarker& marker : markers) {
                if (marker.row == row && marker.column == column) {
                    cell = {marker.code, marker_foreground, marker_background};
                }
            }
            ASSERT_NO_FATAL_FAILURE(expect_cell(row, column, cell));
        }
    }
    // Checked again on their own so that markers outside the view's rows and columns, such as
    // beside a picture smaller than the terminal, are compared as well.
    for (const EdgeMarker& marker : markers) {
        ASSERT_NO_FATAL_FAILURE(expect_cell(marker.row, marker.column,
                                            {marker.code, marker_foreground, marker_background}));
    }
    // No character may have fallen off the grid during any paint.
    EXPECT_FALSE(terminal.wrote_past_the_edge());
}

// Codes cover 0 to 255 and colours 0 to 15; the array is value-initialised before each cell is
// filled.
TerminalCells random_cells(std::mt19937& random) {
    TerminalCells cells{};
    for (TerminalCell& cell : cells) {
        cell = {static_cast<std::uint8_t>(random() % 256), static_cast<std::uint8_t>(random() % 16),
                static_cast<std::uint8_t>(random() % 16)};
    }
    return cells;
}

class Painting : public testing::TestWithParam<ColourDepth> {};

// The fixed seed makes the run repeatable. After the first full paint, each of 20 rounds changes
// up to 40 random cells (a cell can be hit twice) and paints again incrementally onto the same
// MiniTerminal.
TEST_P(Painting, TheTerminalEndsUpShowingTheCellsAfterEveryPaint) {
    std::mt19937 random(7);
    MiniTerminal terminal(text_rows, text_columns);
    TerminalPainter painter(GetParam());
    TerminalCells cells = random_cells(random);
    for (int round = 0; round < 20; ++round) {
        std::string out;
        painter.paint(cells, TerminalView{}, out);
        terminal.feed(out);
        expect_terminal_shows(terminal, cells, GetParam(), TerminalView{});
        for (int change = 0; change < 40; ++change) {
            // Draws a whole random grid only to take its first cell.
            cells[random() % cells.size()] = random_cells(random)[0];
        }
    }
}

// A smaller terminal's view moves over changing cells: the terminal keeps up without being
// cleared; a new size clears it and draws the new view whole, and a larger terminal shows the
// whole picture with nothing beside it.
TEST_P(Painting, AMovingViewIsFollowedWithoutClearingAndANewSizeRedrawsAll) {
    std::mt19937 random(11);
    TerminalCells cells = random_cells(random);
    TerminalPainter painter(GetParam());
    struct Terminal {
        int rows;
        int columns;
    };
    // Focus positions that send the view to corners and back to the middle, so it moves in every
    // direction.
    const CellPosition walk[] = {{12, 40}, {25, 80}, {25, 1}, {1, 1}, {20, 5}, {3, 70}, {13, 41}};
    // Three sizes, each with a fresh MiniTerminal but the same painter, so the painter itself must
    // notice the new size and redraw.
    for (const Terminal size : {Terminal{12, 40}, Terminal{24, 200}, Terminal{30, 60}}) {
        MiniTerminal terminal(size.rows, size.columns);
        TerminalView view;
        bool first = true;
        for (const CellPosition focus : walk) {
            view = follow_focus(view, size.rows, size.columns, focus);
            std::string out;
            painter.paint(cells, view, out);
            // Only the first paint at each size may clear; every later paint must update in place.
            EXPECT_EQ(out.find("\x1b[2J") != std::string::npos, first)
                << size.columns << "x" << size.rows << " at " << focus.row << "," << focus.column;
            first = false;
            terminal.feed(out);
            ASSERT_NO_FATAL_FAILURE(expect_terminal_shows(terminal, cells, GetParam(), view));
            // A marker beside the picture that went is the terminal's blank again.
            if (size.columns > text_columns && view.top == 1) {
                EXPECT_EQ(terminal.at(1, text_columns + 1).character, " ");
                EXPECT_EQ(terminal.at(1, text_columns + 1).background, "default");
            }
            // Likewise for the row just below the picture.
            if (size.rows > text_rows && view.left == 1) {
                EXPECT_EQ(terminal.at(text_rows + 1, 1).character, " ");
                EXPECT_EQ(terminal.at(text_rows + 1, 1).background, "default");
            }
            for (int change = 0; change < 40; ++change) {
                cells[random() % cells.size()] = random_cells(random)[0];
            }
        }
    }

    // A terminal larger than the picture in both directions shows it whole at the top left, and
    // the cells beside and below it stay blank in default colours.
    MiniTerminal large(40, 100);
    std::string out;
    const TerminalView whole = follow_focus(TerminalView{}, 40, 100, {25, 80});
    painter.paint(cells, whole, out);
    large.feed(out);
    expect_terminal_shows(large, cells, GetParam(), whole);
    EXPECT_EQ(large.at(26, 1).character, " ");
    EXPECT_EQ(large.at(1, 81).background, "default");
    EXPECT_EQ(large.at(25, 81).background, "default");
}

INSTANTIATE_TEST_SUITE_P(Depths, Painting,
                         testing::Values(ColourDepth::true_colour, ColourDepth::ansi16),
                         [](const testing::TestParamInfo<ColourDepth>& info) {
                             return info.param == ColourDepth::true_colour ? "TrueColour"
                                                                           : "Ansi16";
                         });

// Byte-exact checks. The first paint starts with a reset and a clear, and an unchanged repaint
// writes nothing. Two adjacent changed cells share one cursor move and one colour change. After
// forget(), the next paint starts over with a clear.
TEST(Painting, WritesOnlyTheCellsThatChanged) {
    TerminalCells cells{};
    TerminalPainter painter(ColourDepth::true_colour);
    std::string out;
    painter.paint(cells, TerminalView{}, out);
    // rfind with position 0 only matches at the start, so this checks a prefix.
    EXPECT_EQ(out.rfind("\x1b[0m\x1b[2J", 0), 0u);

    out.clear();
    painter.paint(cells, TerminalView{}, out);
    EXPECT_EQ(out, "");

    // Index 11 * text_columns + 39 is 1-based row 12, column 40, which is the 12;40H in the
    // expected output.
    cells[11 * text_columns + 39] = {219, 15, 15};
    // The next cell needs no cursor move, because writing the previous character already advanced
    // the cursor.
    cells[11 * text_columns + 40] = {219, 15, 15};
    painter.paint(cells, TerminalView{}, out);
    EXPECT_EQ(out, "\x1b[12;40H\x1b[38;2;255;255;255;48;2;255;255;255m\xe2\x96\x88\xe2\x96\x88");

    out.clear();
    cells[11 * text_columns + 39] = {219, 12, 12};
    painter.paint(cells, TerminalView{}, out);
    EXPECT_EQ(out, "\x1b[12;40H\x1b[38;2;255;85;85;48;2;255;85;85m\xe2\x96\x88");

    out.clear();
    // Makes the painter drop what it believes the screen holds, so the next paint redraws as if
    // for the first time.
    painter.forget();
    painter.paint(cells, TerminalView{}, out);
    EXPECT_EQ(out.rfind("\x1b[0m\x1b[2J", 0), 0u);
}

// In an 80 x 24 terminal the pencil reaches row 25: the view moves down one row, and only the
// terminal cells whose content that changes are written: the up marker, the pencil's cell, and
// the corner that held the down marker.
TEST(Painting, MovingTheViewWritesOnlyTheTerminalCellsItChanges) {
    TerminalCells cells{};
    cells[24 * text_columns + 39] = {219, 15, 15};
    TerminalPainter painter(ColourDepth::true_colour);
    std::string out;
    // A 24-row terminal with the focus mid-picture.
    TerminalView view = follow_focus(TerminalView{}, 24, 80, {12, 40});
    painter.paint(cells, view, out);
    // The last cell written, right after the blank before it.
    EXPECT_TRUE(out.ends_with("\x1b[38;2;255;255;255;48;2;85;85;85m\xe2\x96\xbc"));

    out.clear();
    // Focus on row 25 makes the view move down one row.
    view = follow_focus(view, 24, 80, {25, 40});
    painter.paint(cells, view, out);
    // Three cursor moves in all. The pencil's cell sends only its background, because the
    // foreground left by the marker just written already matches. This shows the painter sends
    // only the colours that differ from the current ones.
    EXPECT_EQ(out,
              "\x1b[1;80H\xe2\x96\xb2"
              "\x1b[24;40H\x1b[48;2;255;255;255m\xe2\x96\x88"
              "\x1b[24;80H\x1b[38;2;0;0;0;48;2;0;0;0m ");
}

// Code 0, the space and 255 all come out as a plain space, and the other codes as their UTF-8
// characters.
TEST(Painting, CharactersAreTheCodePagesUnicodeWithBlankGlyphsAsSpaces) {
    const std::pair<std::uint8_t, std::string> cases[] = {
        {0, " "},
        {32, " "},
        {255, " "},
        {'A', "A"},
        {130, "\xc3\xa9"},
        {219, "\xe2\x96\x88"},
        {1, "\xe2\x98\xba"},
        {27, "\xe2\x86\x90"},
        {127, "\xe2\x8c\x82"},
    };
    // int{code} makes the failure print the number instead of the raw byte.
    for (const auto& [code, utf8] : cases) EXPECT_EQ(utf8_of_code(code), utf8) << int{code};
}

// 24-bit colour follows the COLORTERM value or a direct-colour TERM name or count. The cases show
// that COLORTERM alone is not believed under linux or screen TERM names. In the tmux cases it
// takes both COLORTERM and the third field, and the fourth field set keeps the colour at 16.
TEST(Painting, TwentyFourBitColourOnlyWhereTheTerminalSaysSo) {
    struct Case {
        const char* terminal;
        TerminalColourTraits traits;
        ColourDepth expected;
    };
    constexpr auto true_colour = ColourDepth::true_colour;
    constexpr auto ansi16 = ColourDepth::ansi16;
    const Case cases[] = {
        {"kitty", {"truecolor", "xterm-kitty", false, false, 256, true}, true_colour},
        {"alacritty", {"truecolor", "alacritty", false, false, 256, false}, true_colour},
        {"COLORTERM=24bit", {"24bit", "xterm-256color", false, false, 256, false}, true_colour},
        {"xterm", {"", "xterm", false, false, 8, false}, ansi16},
        {"xterm-256color", {"", "xterm-256color", false, false, 256, false}, ansi16},
        {"urxvt", {"rxvt-xpm", "rxvt-unicode-256color", false, false, 256, false}, ansi16},
        {"st", {"", "st-256color", false, false, 256, false}, ansi16},
        {"xterm-direct", {"", "xterm-direct", false, false, 1 << 24, true}, true_colour},
        {"direct colour count without RGB",
         {"", "vt-own", false, false, 1 << 24, false},
         true_colour},
        {"-direct without an entry", {"", "konsole-direct", false, false, -1, false}, true_colour},
        {"-truecolor without an entry",
         {"", "xterm-truecolor", false, false, -1, false},
         true_colour},
        {"no TERM", {"", "", false, false, -1, false}, ansi16},
        {"Linux console", {"", "linux", false, false, 8, false}, ansi16},
        {"Linux console, COLORTERM inherited",
         {"truecolor", "linux", false, false, 8, false},
         ansi16},
        {"Linux console variant", {"truecolor", "linux-16color", false, false, 16, false}, ansi16},
        {"GNU screen", {"truecolor", "screen-256color", false, false, 256, false}, ansi16},
        {"GNU screen with its own entry",
         {"truecolor", "screen.xterm-256color", false, false, 256, false},
         ansi16},
        {"tmux", {"truecolor", "screen", true, false, 8, false}, true_colour},
        {"tmux-256color", {"truecolor", "tmux-256color", true, false, 256, false}, true_colour},
        {"tmux without COLORTERM", {"", "tmux-256color", true, false, 256, false}, ansi16},
        {"GNU screen in tmux", {"truecolor", "screen-256color", true, true, 256, false}, ansi16},
    };
    // The case label is streamed so that a failure names which terminal was misjudged.
    for (const Case& c : cases) EXPECT_EQ(colour_depth_of(c.traits), c.expected) << c.terminal;
}

}  // namespace
