// The notice and the instructions as the whole program shows them, cell by cell, and what the
// user can do at their prompts, on a headless screen.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "drawing/drawing_board.h"
#include "drawing/information_screens.h"
#include "screen/facility.h"
#include "screen/model/key_string.h"
#include "tests/support/expected_information_screens.h"
#include "tests/support/screen_text.h"
#include "tests/unit/headless_program.h"

namespace {

// Each key is one string: keys::character for a plain code and keys::extended for an extended one;
// the tests hand them to program.type one key at a time.
const std::string enter = keys::character(keys::enter);
const std::string escape = keys::character(keys::escape);
const std::string left = keys::extended(keys::left);
const std::string home = keys::extended(keys::home);
const std::string del = keys::extended(keys::del);
const std::string close_request = keys::extended(keys::close_request);

class InformationScreens : public testing::Test {
protected:
    // Gives each byte of text as a key of its own, as typing would; a single string of several
    // characters is no key and would be ignored.
    void type(const std::string& text) {
        for (char c : text) program.type(std::string(1, c));
    }
    // Compares the screen's text position, as row and column, with the place the prompt tests
    // expect just after the prompt.
    void expect_text_position(int row, int column) {
        const TextScreen screen = program.screen();
        EXPECT_EQ(screen.row(), row);
        EXPECT_EQ(screen.column(), column);
    }
    // Every cell but the pencil's is black, and the pencil is where it starts.
    void expect_the_fresh_board() {
        EXPECT_FALSE(program.has_ended());
        EXPECT_EQ(pencil.row, 12);
        EXPECT_EQ(pencil.column, 40);
        EXPECT_EQ(pencil.down, 1);
        EXPECT_EQ(pencil.colour, 15);
        const TextScreen screen = program.screen();
        // Walks every board cell, skipping the pencil's own cell at row 12, column 40, which holds
        // the pencil's colour; ASSERT stops at the first wrong cell instead of reporting one
        // failure per cell.
        for (int row = 1; row <= board_rows; ++row) {
            for (int column = 1; column <= board_columns; ++column) {
                if (row == 12 && column == 40) continue;
                ASSERT_EQ(cell_colour(screen, row, column), 0) << row << "," << column;
            }
        }
    }

    // Every test begins with the notice already shown and the program waiting at its prompt.
    HeadlessProgram program{HeadlessProgram::StartAt::notice_prompt};
};

TEST_F(InformationScreens, TheNoticeFillsItsRowsAndPromptsAtRow22) {
    EXPECT_TRUE(screen_shows(program.screen(), expected_notice()));
    expect_text_position(notice_prompt_row, column_after_prompt);
}

TEST_F(InformationScreens, ReturnShowsTheInstructionsWithThePromptAtRow20) {
    program.type(enter);
    EXPECT_TRUE(screen_shows(program.screen(), expected_instructions()));
    expect_text_position(instructions_prompt_row, column_after_prompt);
}

TEST_F(InformationScreens, TextTypedAtThePromptIsShownAfterItAndEdited) {
    type("abc");
    EXPECT_TRUE(screen_shows(program.screen(), expected_notice("abc")));
    // Left puts the position before 'c', so X goes in as "abXc"; home then delete removes 'a',
    // leaving "bXc".
    program.type(left);
    type("X");
    program.type(home);
    program.type(del);
    EXPECT_TRUE(screen_shows(program.screen(), expected_notice("bXc")));

    program.type(enter);
    // The item is taken from this line: leading blanks are dropped and the quoted text up to the
    // closing quote is kept, so return_line becomes x,y.
    type("  \"x,y\" z");
    EXPECT_TRUE(screen_shows(program.screen(), expected_instructions("  \"x,y\" z")));
    program.type(enter);
    program.wait_for_board();
    EXPECT_EQ(return_line, "x,y");
    expect_the_fresh_board();
}

// As the page does while it is hidden: the line read then looks for keys no more, and let go it
// takes the key that came meanwhile.
TEST_F(InformationScreens, ABackendHoldingItAtItsKeyLookStopsTheLineRead) {
    program.hold_at_key_looks();
    // The count of line key checks is taken before the key is queued; it must not move during the
    // 100 ms sleep, which shows the held read made no look.
    const std::uint64_t checks = screen::facility().line_key_checks;
    const std::string a = "a";
    screen::queue_keys(std::span(&a, 1));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(screen::facility().line_key_checks, checks);
    EXPECT_TRUE(screen_shows(program.screen(), expected_notice()));
    // Once let go, the key queued meanwhile is read before the "b" that follows, so the entry
    // shows "ab".
    program.let_go();
    program.type("b");
    EXPECT_TRUE(screen_shows(program.screen(), expected_notice("ab")));
}

TEST_F(InformationScreens, DeleteWithNothingUnderThePositionBeeps) {
    type("a");
    // Delete at the end of "a" beeps; after left, the same key removes 'a' without a beep, so the
    // count stays at 1 and the entry ends empty.
    program.type(del);
    EXPECT_EQ(program.beeps(), 1);
    program.type(left);
    program.type(del);
    EXPECT_EQ(program.beeps(), 1);
    EXPECT_TRUE(screen_shows(program.screen(), expected_notice()));
}

TEST_F(InformationScreens, EscapeErasesTheEntryAndTheInputGoesOn) {
    type("abc");
    program.type(escape);
    EXPECT_TRUE(screen_shows(program.screen(), expected_notice()));
    EXPECT_FALSE(program.has_ended());
    type("d");
    EXPECT_TRUE(screen_shows(program.screen(), expected_notice("d")));
    program.type(enter);
    EXPECT_TRUE(screen_shows(program.screen(), expected_instructions()));
}

TEST_F(InformationScreens, TheCloseRequestIsIgnoredAtThePrompt) {
    type("a");
    program.type(close_request);
    EXPECT_FALSE(program.has_ended());
    EXPECT_TRUE(screen_shows(program.screen(), expected_notice("a")));
    program.type(enter);
    // The request is also ignored at the instructions prompt, which still shows after it.
    program.type(close_request);
    EXPECT_TRUE(screen_shows(program.screen(), expected_instructions()));
}

TEST_F(InformationScreens, TwoReturnsWaitingTogetherPassBothScreens) {
    // Both returns are queued together: the first closes the notice and the second must still
    // reach the instructions prompt rather than be lost.
    program.queue_keys_at_once({enter, enter});
    program.wait_for_board();
    expect_the_fresh_board();
}

TEST_F(InformationScreens, KeysStillWaitingWhenTheInstructionsCloseAreDiscarded) {
    // Right, "r" and a space would act on the board if read; after ten more reads the board must
    // still be fresh, so they were dropped when the instructions closed.
    program.queue_keys_at_once({enter, enter, keys::extended(keys::right), "r", " "});
    program.wait_for_board();
    program.wait_for_reads(10);
    expect_the_fresh_board();
}

}  // namespace
