// The line editor driven by key strings, and the input item taken from a finished entry.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "screen/model/key_string.h"
#include "screen/model/line_editor.h"

namespace {

// Key strings for the editor, built as the program's keys are.
const std::string left = keys::extended(keys::left);
const std::string right = keys::extended(keys::right);
const std::string up = keys::extended(keys::up);
const std::string down = keys::extended(keys::down);
const std::string home = keys::extended(keys::home);
const std::string end = keys::extended(keys::end);
const std::string del = keys::extended(keys::del);
const std::string backspace = keys::character(keys::backspace);
const std::string tab = keys::character(keys::tab);
const std::string escape = keys::character(keys::escape);

// `count` copies of one key.
std::vector<std::string> repeated(const std::string& key, int count) {
    return std::vector<std::string>(count, key);
}

// The keys that type `text`, one character each.
std::vector<std::string> typed(const std::string& text) {
    std::vector<std::string> keys;
    for (char c : text) keys.emplace_back(1, c);
    return keys;
}

std::vector<std::string> then(std::vector<std::string> first,
                              const std::vector<std::string>& more) {
    first.insert(first.end(), more.begin(), more.end());
    return first;
}

// Types `text`, then goes to the start and `steps` characters right.
std::vector<std::string> typed_then_at(const std::string& text, int steps) {
    // typed_then_at(hundred, 1) types the 100 x's, goes home, then moves right once, leaving the
    // position at 1.
    return then(then(typed(text), {home}), repeated(right, steps));
}

struct EditCase {
    const char* name;
    std::vector<std::string> keys;
    std::string entry;
    std::size_t position;
    // Counts the beeps the keys should give, 0 unless stated.
    int beeps = 0;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const EditCase& c, std::ostream* out) {
    *out << c.name;
}

class LineEditing : public testing::TestWithParam<EditCase> {};

TEST_P(LineEditing, KeysChangeTheEntryAndItsPosition) {
    const EditCase& c = GetParam();
    LineEditor editor;
    int beeps = 0;
    for (const auto& key : c.keys) {
        const LineEdit edit = editor.apply(key);
        // No case types a finishing key, so finished here would mean a key was taken as Enter.
        ASSERT_NE(edit, LineEdit::finished);
        if (edit == LineEdit::beep) ++beeps;
    }
    EXPECT_EQ(editor.entry(), c.entry);
    EXPECT_EQ(editor.position(), c.position);
    EXPECT_EQ(beeps, c.beeps);
}

// 100 characters are longer than 80, so up and down have room to move a whole line of eighty.
const std::string hundred(100, 'x');

// Down from 1 goes to 81, from 20 to exactly 100, and from 21 stays put, since 101 is past the
// end; up from 100 goes to 20, and from 79 stays put. Tab from 2 adds six spaces to reach 8, so
// 'c' ends at 9; from 1 it adds seven.
INSTANTIATE_TEST_SUITE_P(
    Keys, LineEditing,
    testing::Values(
        EditCase{"NothingTyped", {}, "", 0},
        EditCase{"CharactersGoAtTheEnd", typed("abc"), "abc", 3},
        EditCase{"CharactersGoInAtThePosition", then(typed("ac"), {left, "b"}), "abc", 2},
        EditCase{"Codes32To255AreInserted", typed(" ~\x7f\x82\xdb\xff"), " ~\x7f\x82\xdb\xff", 6},
        EditCase{"BackspaceDeletesBeforeThePosition", then(typed("abc"), {left, backspace}), "ac",
                 1},
        EditCase{"BackspaceAtTheStartDoesNothing", then(typed("ab"), {home, backspace}), "ab", 0},
        EditCase{"DeleteDeletesUnderThePosition", then(typed("abc"), {home, right, del}), "ac", 1},
        EditCase{"DeleteAtTheEndBeeps", then(typed("ab"), {del, del}), "ab", 2, 2},
        EditCase{"DeleteOnAnEmptyEntryBeeps", {del}, "", 0, 1},
        EditCase{"LeftStopsAtTheStart", then(typed("ab"), repeated(left, 3)), "ab", 0},
        EditCase{"RightStopsAtTheEnd", then(typed("ab"), {left, right, right, right}), "ab", 2},
        EditCase{"HomeAndEnd", then(typed("abc"), {home, "<", end, ">"}), "<abc>", 5},
        EditCase{"DownMovesEightyCharacters", then(typed_then_at(hundred, 1), {down}), hundred, 81},
        EditCase{"DownMayReachTheEnd", then(typed_then_at(hundred, 20), {down}), hundred, 100},
        EditCase{"DownStaysWhereTheEntryIsTooShort", then(typed_then_at(hundred, 21), {down}),
                 hundred, 21},
        EditCase{"UpMovesEightyCharacters", then(typed(hundred), {up}), hundred, 20},
        EditCase{"UpStaysWithinTheFirstEighty", then(typed_then_at(hundred, 79), {up}), hundred,
                 79},
        EditCase{"TabFillsWithSpacesToTheNextMultipleOfEight", then(typed("ab"), {tab, "c"}),
                 "ab      c", 9},
        EditCase{"TabFromAMultipleOfEightAddsEight", {tab, tab}, std::string(16, ' '), 16},
        EditCase{"TabInsertsAtThePosition", then(typed("abc"), {home, right, tab}), "a       bc",
                 8},
        EditCase{"EscapeErasesTheWholeEntry", then(typed("abc"), {left, escape, "d"}), "d", 1},
        EditCase{"OtherKeysAreIgnored",
                 then(typed("ab"),
                      {left, keys::extended(keys::close_request), keys::extended(keys::ctrl_left),
                       keys::extended(keys::alt_del), keys::extended(keys::page_up),
                       keys::extended(keys::insert), keys::extended(keys::f1),
                       keys::extended(keys::f12), keys::extended(keys::keypad_centre),
                       std::string(1, '\0'), "\x01", "\x07", "\x0b", "\x1f", "", "abc"}),
                 "ab", 1}),
    [](const testing::TestParamInfo<EditCase>& info) { return info.param.name; });

TEST(LineEditor, EnterOrLineFeedFinishesAndLeavesTheEntryAsItIs) {
    // Both Enter and line feed finish the entry and leave it unchanged.
    for (const int finishing : {keys::enter, keys::line_feed}) {
        LineEditor editor;
        for (const auto& key : typed("ab")) editor.apply(key);
        EXPECT_EQ(editor.apply(keys::character(finishing)), LineEdit::finished);
        EXPECT_EQ(editor.entry(), "ab");
    }
}

struct ItemCase {
    const char* name;
    std::string entry;
    std::string item;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const ItemCase& c, std::ostream* out) {
    *out << c.name;
}

class InputItem : public testing::TestWithParam<ItemCase> {};

TEST_P(InputItem, IsTakenFromTheEntry) {
    EXPECT_EQ(first_input_item(GetParam().entry), GetParam().item);
}

// Leading blanks are skipped, but blanks before the first comma are kept. A quote counts only when
// it is the first character after the blanks: the item then runs to the next quote, or to the end
// if there is none.
INSTANTIATE_TEST_SUITE_P(
    Entries, InputItem,
    testing::Values(ItemCase{"Empty", "", ""}, ItemCase{"OnlyBlanks", "    ", ""},
                    ItemCase{"Plain", "bonjour", "bonjour"},
                    ItemCase{"LeadingBlanksDropped", "   deux mots  ", "deux mots  "},
                    ItemCase{"UpToTheFirstComma", "a,b,c", "a"},
                    ItemCase{"BlanksThenComma", "  a ,b", "a "},
                    ItemCase{"LeadingComma", ",abc", ""},
                    ItemCase{"QuotedUpToTheNextQuote", "\"a,b\"c,d", "a,b"},
                    ItemCase{"BlanksBeforeAQuote", "  \"entre\" guillemets", "entre"},
                    ItemCase{"UnclosedQuoteTakesTheRest", "\"sans fin, ici", "sans fin, ici"},
                    ItemCase{"EmptyQuotes", "\"\"x", ""},
                    ItemCase{"QuoteNotLeadingIsKept", "a\"b\",c", "a\"b\""},
                    ItemCase{"CodePageCharactersKept", "\x82t\x82,\x85", "\x82t\x82"}),
    [](const testing::TestParamInfo<ItemCase>& info) { return info.param.name; });

}  // namespace
