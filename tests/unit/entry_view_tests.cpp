// The entry of a line read drawn on the text screen after its prompt: wrapping, scrolling,
// redrawing after edits, and the line end that closes it.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "screen/model/entry_view.h"
#include "tests/support/screen_text.h"

void PrintTo(const CellPosition& cell, std::ostream* out) {
    *out << "row " << cell.row << ", column " << cell.column;
}

namespace {

const std::string prompt = "pressez <RETURN> pour continuer";  // 31 characters
constexpr int after_prompt = 32;

// `count` characters cycling through the alphabet from `first`, so each part of a long entry
// can be told apart on screen.
std::string letters(std::size_t count, std::size_t first = 0) {
    std::string text;
    for (std::size_t i = first; i < first + count; ++i) text += static_cast<char>('a' + i % 26);
    return text;
}

// A screen with a line of text on row 1 and the prompt on `prompt_row`, as a line read
// finds it; the entry starts after the prompt.
struct PromptScreen {
    explicit PromptScreen(int prompt_row) : start{prompt_row, after_prompt} {
        text.print("haut");
        text.move_to(prompt_row, 1);
        text.print(prompt);
    }
    // Draws the entries one after the other, as successive edits.
    void draw(const std::vector<std::string>& entries) {
        for (const auto& entry : entries) {
            draw_entry(text, start, shown, entry);
            shown = entry.size();
        }
    }
    TextScreen text;
    EntryStart start;
    std::size_t shown = 0;
};

struct DrawCase {
    const char* name;
    int prompt_row;
    std::vector<std::string> entries;  // drawn in turn, each in place of the one before
    int start_row;                     // where the entry starts once the last is drawn
    std::vector<std::string> rows;     // the whole expected screen from row 1
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const DrawCase& c, std::ostream* out) {
    *out << c.name;
}

class EntryDrawing : public testing::TestWithParam<DrawCase> {};

TEST_P(EntryDrawing, ShowsExactlyThePromptAndTheEntry) {
    const DrawCase& c = GetParam();
    PromptScreen screen(c.prompt_row);
    screen.draw(c.entries);
    EXPECT_EQ(screen.start.row, c.start_row);
    EXPECT_EQ(screen.start.column, after_prompt);
    EXPECT_TRUE(screen_shows(screen.text, c.rows));
}

// The rows of a screen that has not scrolled: row 1 "haut", then `rows` from `first_row` on.
std::vector<std::string> rows_from(int first_row, const std::vector<std::string>& rows) {
    std::vector<std::string> all(first_row - 1);
    all[0] = "haut";
    all.insert(all.end(), rows.begin(), rows.end());
    return all;
}

// The rows of a screen that has scrolled "haut" off the top: blank rows, then `rows`.
std::vector<std::string> scrolled_rows(int first_row, const std::vector<std::string>& rows) {
    std::vector<std::string> all(first_row - 1);
    all.insert(all.end(), rows.begin(), rows.end());
    return all;
}

INSTANTIATE_TEST_SUITE_P(
    Entries, EntryDrawing,
    testing::Values(
        DrawCase{"ShortEntryFollowsThePrompt",
                 22,
                 {"a", "ab", "abc"},
                 22,
                 rows_from(22, {prompt + "abc"})},
        DrawCase{
            "InsertionMovesTheRestRight", 22, {"ac", "abc"}, 22, rows_from(22, {prompt + "abc"})},
        DrawCase{"DeletionLeavesNoStrayCharacter",
                 22,
                 {"abc", "ac"},
                 22,
                 rows_from(22, {prompt + "ac"})},
        DrawCase{"LongEntryWrapsToTheNextRow",
                 22,
                 {letters(100)},
                 22,
                 rows_from(22, {prompt + letters(49), letters(51, 49)})},
        DrawCase{"ShorterEntryBlanksTheRowsTheOldOneUsed",
                 22,
                 {letters(120), letters(10)},
                 22,
                 rows_from(22, {prompt + letters(10)})},
        DrawCase{
            "ErasedEntryLeavesOnlyThePrompt", 22, {letters(120), ""}, 22, rows_from(22, {prompt})},
        DrawCase{"EntryFillingTheLastCellDoesNotScroll",
                 25,
                 {letters(49)},
                 25,
                 rows_from(25, {prompt + letters(49)})},
        DrawCase{"EntryPassingRow25ScrollsTheScreen",
                 25,
                 {letters(48), letters(50)},
                 24,
                 scrolled_rows(24, {prompt + letters(49), letters(1, 49)})},
        DrawCase{"EachNewRowScrollsOnceAndNothingIsLost",
                 23,
                 {letters(49 + 3 * 80 + 10)},
                 21,
                 scrolled_rows(21, {prompt + letters(49), letters(80, 49), letters(80, 129),
                                    letters(80, 209), letters(10, 289)})},
        DrawCase{"ShrinkingAfterScrollingKeepsTheNewStart",
                 24,
                 {letters(140), letters(60)},
                 23,
                 scrolled_rows(23, {prompt + letters(49), letters(11, 49)})},
        DrawCase{"EditsAfterScrollingDrawFromTheNewStart",
                 25,
                 {letters(49) + "!", "?" + letters(49) + "!"},
                 24,
                 scrolled_rows(24, {prompt + "?" + letters(48), letters(1, 48) + "!"})}),
    [](const testing::TestParamInfo<DrawCase>& info) { return info.param.name; });

TEST(EntryDrawing, AnEntryLongerThanTheScreenShowsItsLastRows) {
    PromptScreen screen(1);
    // 49 characters after the prompt and then 26 full rows: the prompt's row and the next one
    // scroll off the top.
    screen.draw({letters(49 + 26 * 80)});
    EXPECT_EQ(screen.start.row, -1);
    std::vector<std::string> rows;
    for (int row = 0; row < 25; ++row) rows.push_back(letters(80, 49 + (row + 1) * 80));
    EXPECT_TRUE(screen_shows(screen.text, rows));

    // Erased, it leaves the whole screen blank: the prompt has gone over the top, and so does
    // a new short entry, whose line ends at the top row.
    screen.draw({"", "abc"});
    EXPECT_EQ(screen.start.row, -1);
    end_entry_line(screen.text, screen.start, "abc");
    EXPECT_TRUE(screen_shows(screen.text, {}));
    EXPECT_EQ(screen.text.row(), 1);
    EXPECT_EQ(screen.text.column(), 1);
}

TEST(EntryDrawing, UsesTheCurrentColours) {
    PromptScreen screen(10);
    screen.text.set_foreground(14);
    screen.draw({"x"});
    const int x0 = (after_prompt - 1) * cell_width;
    const int y0 = 9 * cell_height;
    bool foreground_seen = false;
    for (int y = y0; y < y0 + cell_height; ++y) {
        for (int x = x0; x < x0 + cell_width; ++x) {
            const int pixel = screen.text.pixel(x, y);
            ASSERT_TRUE(pixel == 14 || pixel == 0);
            foreground_seen |= pixel == 14;
        }
    }
    EXPECT_TRUE(foreground_seen);
}

struct LineEndCase {
    const char* name;
    int prompt_row;
    std::vector<std::string> entries;  // drawn in turn; the line ends after the last
    int row;                           // where the text position goes
    int prompt_row_after;              // where the prompt is then, after any scrolling
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const LineEndCase& c, std::ostream* out) {
    *out << c.name;
}

class EntryLineEnd : public testing::TestWithParam<LineEndCase> {};

TEST_P(EntryLineEnd, GoesToTheStartOfTheRowAfterTheEntry) {
    const LineEndCase& c = GetParam();
    PromptScreen screen(c.prompt_row);
    screen.draw(c.entries);
    const std::string& entry = c.entries.back();
    end_entry_line(screen.text, screen.start, entry);
    EXPECT_EQ(screen.text.row(), c.row);
    EXPECT_EQ(screen.text.column(), 1);
    EXPECT_FALSE(screen.text.move_held());
    std::vector<std::string> shown = {prompt + entry.substr(0, 49)};
    if (entry.size() > 49) shown.push_back(entry.substr(49));
    EXPECT_TRUE(screen_shows(screen.text, c.prompt_row_after == c.prompt_row
                                              ? rows_from(c.prompt_row, shown)
                                              : scrolled_rows(c.prompt_row_after, shown)));
}

INSTANTIATE_TEST_SUITE_P(
    Entries, EntryLineEnd,
    testing::Values(LineEndCase{"ErasedEntry", 22, {letters(100), ""}, 23, 22},
                    LineEndCase{"ShortenedEntry", 22, {letters(100), "abc"}, 23, 22},
                    LineEndCase{"WrappedEntry", 22, {letters(60)}, 24, 22},
                    // A row filled to column 80 and a line end leave an empty row under it.
                    LineEndCase{"EntryEndingInColumn80", 22, {letters(49)}, 24, 22},
                    LineEndCase{"EntryEndingInTheLastCell", 25, {letters(49)}, 25, 23},
                    LineEndCase{"EntryOnTheLastRow", 25, {"abc"}, 25, 24}),
    [](const testing::TestParamInfo<LineEndCase>& info) { return info.param.name; });

// Where the text position stands while the entry is edited: on the entry position's cell, for a
// view of part of the screen to keep in sight.
TEST(EntryDrawing, TheTextPositionStandsAtTheEntryPosition) {
    struct Case {
        const char* name;
        int prompt_row;
        std::string entry;
        std::size_t index;  // the entry position
        CellPosition cell;
    };
    const Case cases[] = {
        {"at the start", 22, "abc", 0, {22, after_prompt}},
        {"within the entry", 22, "abc", 1, {22, after_prompt + 1}},
        {"at the end", 22, "abc", 3, {22, after_prompt + 3}},
        {"on the last character of a full row", 22, letters(49), 48, {22, 80}},
        {"after a full row: the next row's start", 22, letters(49), 49, {23, 1}},
        {"on the wrapped part", 22, letters(60), 55, {23, 7}},
        {"after the last cell: where the screen scrolls it", 25, letters(49), 49, {25, 1}},
        {"scrolled away at the top: the top row", 1, letters(49 + 26 * 80), 0, {1, after_prompt}},
        {"scrolled entry, its last character", 1, letters(49 + 26 * 80), 48 + 26 * 80, {25, 80}},
    };
    for (const Case& c : cases) {
        PromptScreen screen(c.prompt_row);
        screen.draw({c.entry});
        move_to_entry_position(screen.text, screen.start, c.index);
        EXPECT_EQ(screen.text.focus(), c.cell) << c.name;
        EXPECT_EQ(screen.text.row(), c.cell.row) << c.name;
        EXPECT_EQ(screen.text.column(), c.cell.column) << c.name;
    }
}

}  // namespace
