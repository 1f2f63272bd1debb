// The real drawing loop, driven by keys in the queue, seen through the picture and the board.
#include <gtest/gtest.h>

#include <chrono>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "drawing/drawing_board.h"
#include "screen/facility.h"
#include "screen/model/key_string.h"
#include "screen/screen.h"
#include "tests/unit/headless_program.h"

namespace {

// Key strings for the arrows and Delete, pressed through the queue like typed characters.
const std::string up = keys::extended(keys::up);
const std::string down = keys::extended(keys::down);
const std::string left = keys::extended(keys::left);
const std::string right = keys::extended(keys::right);
const std::string del = keys::extended(keys::del);

// The colour the pencil's cell shows in the other phase of its flicker.
constexpr int grey = 8;

class DrawingLoop : public testing::Test {
protected:
    // The pencil's cell flickers: it is grey or its board colour at any moment.
    void expect_pencil_cell(int colour) {
        // Takes one snapshot, so the pencil, screen and board are all read from the same moment.
        const ProgramState now = program.state();
        const int shown = cell_colour(now.screen, now.pencil.row, now.pencil.column);
        // Either colour passes, because the flicker's phase at the moment of the snapshot is
        // unknown.
        EXPECT_TRUE(shown == colour || shown == grey) << "shown " << shown;
        EXPECT_EQ(now.board[now.pencil.row][now.pencil.column], colour);
    }
    // Every cell but the pencil's shows its board colour, and the board holds `painted`.
    void expect_board(const std::vector<std::tuple<int, int, int>>& painted) {
        // Indexed from 1, so row 0 and column 0 go unused; every cell not listed is expected to be
        // 0, as on a blank board.
        std::array<std::array<int, board_columns + 1>, board_rows + 1> expected{};
        for (auto [row, column, colour] : painted) expected[row][column] = colour;
        const ProgramState now = program.state();
        for (int row = 1; row <= board_rows; ++row) {
            for (int column = 1; column <= board_columns; ++column) {
                ASSERT_EQ(now.board[row][column], expected[row][column]) << row << "," << column;
                // The pencil's cell is checked on the board only, because on screen it may show
                // grey.
                if (row == now.pencil.row && column == now.pencil.column) continue;
                ASSERT_EQ(cell_colour(now.screen, row, column), expected[row][column])
                    << row << "," << column;
            }
        }
    }
    Pencil pencil() const { return program.state().pencil; }

    HeadlessProgram program;
};

TEST_F(DrawingLoop, StartsWithAWhitePencilDownInTheMiddle) {
    EXPECT_EQ(pencil().row, 12);
    EXPECT_EQ(pencil().column, 40);
    EXPECT_EQ(pencil().down, 1);
    EXPECT_EQ(pencil().colour, 15);
    expect_pencil_cell(15);
    expect_board({{12, 40, 15}});
}

TEST_F(DrawingLoop, ThePencilFlickersGreyOverItsCell) {
    bool seen_grey = false;
    bool seen_white = false;
    // Reads the screen up to 100000 times without pressing keys, and stops once both colours have
    // been seen.
    for (int i = 0; i < 100000 && !(seen_grey && seen_white); ++i) {
        const int shown = cell_colour(program.screen(), 12, 40);
        seen_grey |= shown == grey;
        seen_white |= shown == 15;
    }
    EXPECT_TRUE(seen_grey);
    EXPECT_TRUE(seen_white);
}

TEST_F(DrawingLoop, ArrowsMoveOneCellAndLeaveATrail) {
    program.press(right);
    program.press(down);
    program.press(left);
    // From (12,40) the trail runs through (12,41), (13,41) and (13,40), back over (12,40), and the
    // two ups end at (11,40).
    program.press(up);
    program.press(up);
    EXPECT_EQ(pencil().row, 11);
    EXPECT_EQ(pencil().column, 40);
    expect_board({{12, 40, 15}, {12, 41, 15}, {13, 41, 15}, {13, 40, 15}, {11, 40, 15}});
}

struct EdgeCase {
    const char* name;
    std::string toward_edge;
    int steps;
    int row;
    int column;
};

class DrawingLoopEdges : public DrawingLoop, public testing::WithParamInterface<EdgeCase> {};

TEST_P(DrawingLoopEdges, StopAtTheEdgeOfTheBoard) {
    const EdgeCase& c = GetParam();
    // Two presses more than reaching the edge needs. For Top, 11 ups take row 12 to row 1, and the
    // extra two must leave the pencil there.
    for (int i = 0; i < c.steps + 2; ++i) program.press(c.toward_edge);
    EXPECT_EQ(pencil().row, c.row);
    EXPECT_EQ(pencil().column, c.column);
    expect_pencil_cell(15);
    // The starting cell (12,40) still showing white shows that the screen has not scrolled.
    const TextScreen screen = program.screen();
    // Staying on the edge neither scrolls nor moves the text elsewhere.
    EXPECT_EQ(cell_colour(screen, 12, 40), 15);
}

// Steps count from (12,40): 13 downs reach row 25, 39 lefts reach column 1, and 40 rights reach
// column 80.
INSTANTIATE_TEST_SUITE_P(
    AllFour, DrawingLoopEdges,
    testing::Values(EdgeCase{"Top", up, 11, 1, 40}, EdgeCase{"Bottom", down, 13, 25, 40},
                    EdgeCase{"Left", left, 39, 12, 1}, EdgeCase{"Right", right, 40, 12, 80}),
    [](const testing::TestParamInfo<EdgeCase>& info) { return info.param.name; });

TEST_F(DrawingLoop, TheLastCellOfTheScreenNeverScrollsIt) {
    for (int i = 0; i < 13; ++i) program.press(down);
    for (int i = 0; i < 40; ++i) program.press(right);
    ASSERT_EQ(pencil().row, 25);
    ASSERT_EQ(pencil().column, 80);
    // Many reads let the loop redraw the bottom-right cell again and again; the cells beside it
    // and at the start must still be white afterwards.
    program.wait_for_reads(1000);
    expect_pencil_cell(15);
    EXPECT_EQ(cell_colour(program.screen(), 25, 79), 15);
    EXPECT_EQ(cell_colour(program.screen(), 12, 40), 15);
}

TEST_F(DrawingLoop, SpaceRaisesAndLowersThePencil) {
    program.press(" ");
    EXPECT_EQ(pencil().down, 0);
    program.press(right);
    program.press(right);
    // Moves made with the pencil raised paint nothing.
    expect_board({{12, 40, 15}});
    program.press(" ");
    EXPECT_EQ(pencil().down, 1);
    program.press(right);
    expect_board({{12, 40, 15}, {12, 42, 15}, {12, 43, 15}});
}

struct ColourCase {
    char letter;
    int colour;
};

class DrawingLoopColours : public DrawingLoop, public testing::WithParamInterface<ColourCase> {};

TEST_P(DrawingLoopColours, EachLetterChoosesItsColourInBothCases) {
    const ColourCase& c = GetParam();
    // With the pencil down, choosing a colour repaints its cell at once.
    program.press(std::string(1, c.letter));
    EXPECT_EQ(pencil().colour, c.colour);
    expect_pencil_cell(c.colour);
    // The uppercase letter, pressed at (12,41), must choose the same colour, painting that cell
    // and the next one.
    program.press(right);
    program.press(std::string(1, static_cast<char>(std::toupper(c.letter))));
    program.press(right);
    // (12,41) is no longer under the pencil, so its colour on screen is steady.
    EXPECT_EQ(cell_colour(program.screen(), 12, 41), c.colour);
    expect_board({{12, 40, c.colour}, {12, 41, c.colour}, {12, 42, c.colour}});
}

INSTANTIATE_TEST_SUITE_P(Letters, DrawingLoopColours,
                         testing::Values(ColourCase{'n', 0}, ColourCase{'b', 9},
                                         ColourCase{'v', 10}, ColourCase{'c', 11},
                                         ColourCase{'r', 12}, ColourCase{'m', 13},
                                         ColourCase{'j', 14}, ColourCase{'w', 15}),
                         [](const testing::TestParamInfo<ColourCase>& info) {
                             return std::string(1, info.param.letter);
                         });

// Black paints 0, the blank board's value, so going back over the cells empties the whole board,
// the pencil's cell included.
TEST_F(DrawingLoop, BlackErasesWhatThePencilPassesOver) {
    program.press(right);
    program.press(right);
    program.press("n");
    program.press(left);
    program.press(left);
    expect_board({});
}

TEST_F(DrawingLoop, AColourChosenWithThePencilUpShowsOnlyWhenItIsLowered) {
    program.press(" ");
    program.press("r");
    expect_pencil_cell(15);
    program.press(right);
    // With the pencil raised, nothing is painted, so (12,41) is still blank.
    expect_pencil_cell(0);
    program.press(" ");
    // Lowering the pencil paints its cell at once in the colour chosen while it was raised.
    expect_pencil_cell(12);
    expect_board({{12, 40, 15}, {12, 41, 12}});
}

TEST_F(DrawingLoop, DeleteErasesEverythingAndKeepsThePencil) {
    program.press("j");
    program.press(right);
    program.press(down);
    // With the pencil down, Delete leaves only the pencil's own cell painted; with the pencil
    // raised, nothing remains.
    program.press(del);
    EXPECT_EQ(pencil().row, 13);
    EXPECT_EQ(pencil().column, 41);
    EXPECT_EQ(pencil().down, 1);
    EXPECT_EQ(pencil().colour, 14);
    expect_board({{13, 41, 14}});
    program.press(" ");
    program.press(del);
    expect_board({});
}

TEST_F(DrawingLoop, IgnoresEveryOtherKey) {
    const std::vector<std::string> ignored = {
        keys::extended(keys::ctrl_up),
        keys::extended(keys::ctrl_down),
        keys::extended(keys::ctrl_left),
        keys::extended(keys::ctrl_right),
        keys::extended(keys::ctrl_del),
        keys::extended(keys::alt_up),
        keys::extended(keys::alt_down),
        keys::extended(keys::alt_left),
        keys::extended(keys::alt_right),
        keys::extended(keys::alt_del),
        keys::extended(keys::home),
        keys::extended(keys::end),
        keys::extended(keys::page_up),
        keys::extended(keys::page_down),
        keys::extended(keys::insert),
        keys::extended(keys::keypad_centre),
        keys::extended(keys::f1),
        keys::extended(keys::f1 + 9),
        keys::extended(keys::f11),
        keys::extended(keys::f12),
        keys::extended(keys::close_request),
        "0",
        "5",
        "9",
        "a",
        "x",
        "Z",
        "\x82",
        keys::character(keys::enter),
        keys::character(keys::tab),
        keys::character(keys::backspace),
    };
    program.press(right);
    for (const auto& k : ignored) {
        program.press(k);
        // ASSERT stops at the first key that changes the pencil, and the message gives the last
        // byte of that key.
        ASSERT_EQ(pencil().row, 12) << static_cast<int>(static_cast<unsigned char>(k.back()));
        ASSERT_EQ(pencil().column, 41);
        ASSERT_EQ(pencil().down, 1);
        ASSERT_EQ(pencil().colour, 15);
    }
    expect_board({{12, 40, 15}, {12, 41, 15}});
    // A last arrow shows that the loop still answers after all the ignored keys.
    program.press(right);
    EXPECT_EQ(pencil().column, 42);
}

TEST_F(DrawingLoop, HandlesOnlyTheFirstOfTheKeysWaitingAtAPoll) {
    program.queue_keys_at_once({right, right, right, "r"});
    // Four keys wait together, and after ten reads only the first has acted, so the others are
    // dropped, not handled later.
    program.wait_for_reads(10);
    EXPECT_EQ(pencil().column, 41);
    EXPECT_EQ(pencil().colour, 15);
}

// As the page does while it is hidden: the drawing loop then polls no more, and let go it takes
// the key that came meanwhile.
TEST_F(DrawingLoop, ABackendHoldingItAtItsKeyLookStopsThePolling) {
    program.hold_at_key_looks();
    // While the loop is held, the read count stays the same for 100 ms although a key is queued,
    // and (12,41) stays blank.
    const std::uint64_t reads = screen::facility().key_reads;
    screen::queue_keys(std::span(&right, 1));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(screen::facility().key_reads, reads);
    EXPECT_EQ(cell_colour(program.screen(), 12, 41), 0);
    program.let_go();
    // After letting go, three reads are enough for the held key to move the pencil.
    program.wait_for_reads(3);
    EXPECT_EQ(pencil().column, 41);
    expect_board({{12, 40, 15}, {12, 41, 15}});
}

TEST_F(DrawingLoop, EscapeEndsTheProgramWithStatusZero) {
    program.press("j");
    program.press(" ");
    program.press(std::string(1, escape_character));
    EXPECT_EQ(program.wait_for_end(), 0);
}

}  // namespace

// The real end of the process: end_program exits with status 0 when Escape is read.
TEST(DrawingProgram, EscapeEndsTheProcessWithStatusZero) {
    // EXPECT_EXIT runs the block in a child process; with std::exit set as the exit function,
    // reading Escape ends that process, and its status must be 0.
    EXPECT_EXIT(
        {
            HeadlessProgram program;
            screen::set_exit_function(std::exit);
            program.press(std::string(1, escape_character));
        },
        testing::ExitedWithCode(0), "");
}
