// Every byte from 128 to 255 through the paths that hold code page 437 codes in a char, which is
// signed on x86 and unsigned on ARM: printing, the key queue, the line editor, the terminal key
// parser, the extended codes' key strings and the drawing loop. A byte taken somewhere as a
// negative number, or with its top bit dropped, shows here on one processor or the other.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/model/font.h"
#include "screen/model/key_queue.h"
#include "screen/model/key_string.h"
#include "screen/model/line_editor.h"
#include "screen/model/text_screen.h"
#include "screen/text_terminal/terminal_keys.h"
#include "tests/unit/headless_program.h"

namespace {

using Keys = std::vector<std::string>;

std::string utf8(char32_t code_point) {
    std::string out;
    if (code_point < 0x80) {
        out += static_cast<char>(code_point);
    } else if (code_point < 0x800) {
        out += static_cast<char>(0xc0 | (code_point >> 6));
        out += static_cast<char>(0x80 | (code_point & 0x3f));
    } else {
        out += static_cast<char>(0xe0 | (code_point >> 12));
        out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (code_point & 0x3f));
    }
    return out;
}

class HighByte : public testing::TestWithParam<int> {
protected:
    int code() const { return GetParam(); }
    char byte() const { return static_cast<char>(GetParam()); }
};

// The glyph in the colours, and the position one cell on: no byte of the upper half is a
// control code, though 135, 136, 137, 138 and 141 are 7, 8, 9, 10 and 13 with the top bit set.
TEST_P(HighByte, PrintsItsOwnGlyphAndMovesOneCellOn) {
    TextScreen screen;
    screen.move_to(3, 5);
    screen.set_foreground(14);
    EXPECT_EQ(screen.print(std::string(1, byte())), 0) << "a beep";
    EXPECT_EQ(screen.row(), 3);
    EXPECT_EQ(screen.column(), 6);
    const ScreenCell cell = screen.cells()[2 * text_columns + 4];
    EXPECT_EQ(cell, (ScreenCell{static_cast<std::uint8_t>(code()), 14, 0}));
    for (int y = 0; y < cell_height; ++y) {
        for (int x = 0; x < cell_width; ++x) {
            const bool set = (font::glyphs[code()][y] & (0x80u >> x)) != 0;
            ASSERT_EQ(screen.pixel(4 * cell_width + x, 2 * cell_height + y), set ? 14 : 0)
                << "pixel " << x << ", " << y;
        }
    }
}

// Packed into a word and back: a byte widened with its sign would spill into its neighbour
// and into the length.
TEST_P(HighByte, CrossesTheKeyQueueUnchanged) {
    const Keys sent = {keys::character(code()), keys::extended(code()), "a",
                       std::string{byte(), byte()}};
    KeyQueue queue;
    queue.push(sent);
    Keys received;
    for (std::string key = queue.pop(); !key.empty(); key = queue.pop()) received.push_back(key);
    EXPECT_EQ(received, sent);
}

// Typed, it goes into the entry; as an extended code it does nothing, whichever editing key's
// code it holds in its low seven bits (Left, Right, Home, End, Delete are 75, 77, 71, 79, 83).
TEST_P(HighByte, IsTypedIntoTheEntryAndAsAnExtendedCodeEditsNothing) {
    LineEditor editor;
    for (const std::string& key :
         {std::string("a"), std::string("b"), keys::extended(keys::left)}) {
        editor.apply(key);
    }
    EXPECT_EQ(editor.apply(keys::character(code())), LineEdit::go_on);
    const std::string typed = std::string("a") + byte() + "b";
    EXPECT_EQ(editor.entry(), typed);
    EXPECT_EQ(editor.position(), 2u);

    EXPECT_EQ(editor.apply(keys::extended(code())), LineEdit::go_on);
    EXPECT_EQ(editor.entry(), typed);
    EXPECT_EQ(editor.position(), 2u);
}

// 162 and 172 are the quote and the comma with the top bit set.
TEST_P(HighByte, StaysInTheInputItemAndEndsNoneOfIt) {
    const std::string entry = std::string(1, byte()) + "x" + byte() + ",y";
    EXPECT_EQ(first_input_item(entry), std::string(1, byte()) + "x" + byte());
    EXPECT_EQ(first_input_item(std::string("\"") + byte() + "\""), std::string(1, byte()));
}

// The character the code stands for, sent by a terminal as UTF-8, gives the one-byte key of the
// code, in one read or byte by byte.
TEST_P(HighByte, ComesFromTheTerminalAsItsUtf8Character) {
    const std::string bytes = utf8(font::unicode_of[code()]);
    const Keys expected = {keys::character(code())};

    TerminalKeyParser whole;
    Keys keys;
    whole.feed(bytes, keys);
    EXPECT_EQ(keys, expected);

    TerminalKeyParser piecewise;
    keys.clear();
    for (const char b : bytes) piecewise.feed(std::string_view(&b, 1), keys);
    EXPECT_EQ(keys, expected);
    EXPECT_FALSE(piecewise.pending());
}

// The byte itself is not UTF-8 by itself: no key, and the letter after it is read as itself (255
// is no extended prefix to a terminal).
TEST_P(HighByte, SentRawByATerminalIsNoKeyAndSparesTheNextByte) {
    TerminalKeyParser parser;
    Keys keys;
    parser.feed(std::string{byte(), 'H'}, keys);
    parser.timeout(keys);
    EXPECT_EQ(keys, Keys{"H"});
}

INSTANTIATE_TEST_SUITE_P(UpperHalf, HighByte, testing::Range(128, 256));

// The drawing loop acts on no character and no extended code of the upper half, though some
// are its keys with the top bit set (Escape 155, space 160, the colour letters, the arrows and
// Delete as extended codes 200 to 211): the pencil stays where it is, down and white, and paints
// nothing more.
TEST(HighBytesOnTheBoard, MoveNothingAndPaintNothing) {
    HeadlessProgram program;
    program.press(keys::extended(keys::right));
    for (int code = 128; code < 256; ++code) {
        for (const std::string& key : {keys::character(code), keys::extended(code)}) {
            program.press(key);
            const Pencil pencil = program.state().pencil;
            ASSERT_EQ(pencil.row, 12) << "key " << key.size() << " bytes, code " << code;
            ASSERT_EQ(pencil.column, 41) << "key " << key.size() << " bytes, code " << code;
            ASSERT_EQ(pencil.down, 1) << "key " << key.size() << " bytes, code " << code;
            ASSERT_EQ(pencil.colour, 15) << "key " << key.size() << " bytes, code " << code;
        }
    }
    const ProgramState state = program.state();
    for (int row = 1; row <= board_rows; ++row) {
        for (int column = 1; column <= board_columns; ++column) {
            const bool trail = row == 12 && (column == 40 || column == 41);
            ASSERT_EQ(state.board[row][column], trail ? 15 : 0) << row << ", " << column;
        }
    }
}

}  // namespace
