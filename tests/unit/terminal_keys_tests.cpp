/*
 * Checks that TerminalKeyParser turns the bytes a terminal sends into the same key strings the
 * windowed game would get for the same presses. Each test feeds bytes with feed(), which appends
 * finished keys to a list, then calls timeout() to stand for the pause after a read, which flushes
 * anything still held. pending() reports whether bytes are being held back for more input. A table
 * of dialects, one per terminal and mode, drives two parameterised tests: each press on its own,
 * and all of a dialect's presses joined into one read. The remaining tests cover reads cut
 * mid-sequence, lone and prefixing escapes, unknown sequences, UTF-8 decoding to code page codes,
 * malformed UTF-8 and stray control bytes.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "screen/model/key_string.h"
#include "screen/text_terminal/terminal_keys.h"

namespace {

using Keys = std::vector<std::string>;

// Shorthand for keys::extended, used for the table's expected strings of arrows, function keys,
// Home, End and the other non-character keys.
std::string ext(int code) {
    return keys::extended(code);
}
// Shorthand for keys::character, used for the expected strings of Enter, Tab, Backspace, Escape
// and the code page characters.
std::string chr(int code) {
    return keys::character(code);
}

// The keys the bytes give when they arrive in one read, with a pause after them.
Keys keys_of(const std::string& bytes) {
    // A fresh parser for each call, so nothing held from an earlier case can leak into this one.
    TerminalKeyParser parser;
    Keys out;
    parser.feed(bytes, out);
    // Without this, a lone escape or a sequence cut short would stay pending and give nothing.
    // timeout() settles it the way the pause after a real read would.
    parser.timeout(out);
    return out;
}

// One key press: the bytes a terminal sends and the key string the game gets ("" for none).
struct Press {
    // Only used to name the press when an expectation fails.
    std::string key_name;
    std::string bytes;
    // An empty string means the press must give no key at all. The tests turn it into an empty
    // Keys, never into a list holding one empty string.
    std::string expected;
};

// One terminal in one mode with its presses. After the non-alphanumeric characters are stripped,
// name also becomes the instance's test name.
struct Dialect {
    std::string name;
    std::vector<Press> presses;
};

// GoogleTest picks this up, so a failing parameter prints as its dialect name instead of a dump of
// every press.
void PrintTo(const Dialect& dialect, std::ostream* out) {
    *out << dialect.name;
}

// Kept as its own string and joined with +, because inside one literal a hex escape would run on
// into a following hex-digit letter, as in esc + "a" or esc + "Ob".
const std::string esc = "\x1b";
// The expectation for a press that gives no key.
const std::string none;

// What each terminal sends in its default configuration with Num Lock off ("keypad mode" is
// after the terminal's smkx string), and the key the window gives for the same press. The first
// ten were measured; the Linux console's and screen's and tmux's come from their terminfo
// entries and the console's keyboard driver. Where a terminal sends the same bytes for two
// presses, the first press's key is all the game can give: that is said beside the press.
const std::vector<Dialect> dialects = {
    {"xterm",
     {{"Right", esc + "[C", ext(keys::right)},
      {"Home", esc + "[H", ext(keys::home)},
      {"End", esc + "[F", ext(keys::end)},
      {"Delete", esc + "[3~", ext(keys::del)},
      {"Insert", esc + "[2~", ext(keys::insert)},
      {"Prior", esc + "[5~", ext(keys::page_up)},
      {"Next", esc + "[6~", ext(keys::page_down)},
      {"F1", esc + "OP", ext(keys::f1)},
      {"F4", esc + "OS", ext(keys::f1 + 3)},
      {"F5", esc + "[15~", ext(keys::f1 + 4)},
      {"F6", esc + "[17~", ext(keys::f1 + 5)},
      {"F10", esc + "[21~", ext(keys::f1 + 9)},
      {"F11", esc + "[23~", ext(keys::f11)},
      {"F12", esc + "[24~", ext(keys::f12)},
      {"shift+F1", esc + "[1;2P", ext(keys::f1)},
      {"shift+F3", esc + "[1;2R", ext(keys::f1 + 2)},
      {"ctrl+F1", esc + "[1;5P", none},
      {"shift+F5", esc + "[15;2~", ext(keys::f1 + 4)},
      {"shift+Right", esc + "[1;2C", ext(keys::right)},
      {"ctrl+Right", esc + "[1;5C", ext(keys::ctrl_right)},
      {"alt+Right", esc + "[1;3C", ext(keys::alt_right)},
      {"ctrl+alt+Right", esc + "[1;7C", ext(keys::alt_right)},
      {"ctrl+Down", esc + "[1;5B", ext(keys::ctrl_down)},
      {"ctrl+Up", esc + "[1;5A", ext(keys::ctrl_up)},
      {"ctrl+Left", esc + "[1;5D", ext(keys::ctrl_left)},
      {"alt+Up", esc + "[1;3A", ext(keys::alt_up)},
      {"alt+Down", esc + "[1;3B", ext(keys::alt_down)},
      {"alt+Left", esc + "[1;3D", ext(keys::alt_left)},
      {"ctrl+Delete", esc + "[3;5~", ext(keys::ctrl_del)},
      {"alt+Delete", esc + "[3;3~", ext(keys::alt_del)},
      {"shift+Delete", esc + "[3;2~", ext(keys::del)},
      {"BackSpace", "\x7f", chr(keys::backspace)},
      {"Return", "\r", chr(keys::enter)},
      {"Tab", "\t", chr(keys::tab)},
      {"shift+Tab", esc + "[Z", chr(keys::tab)},
      {"space", " ", chr(keys::space)},
      {"KP_Left", esc + "[D", ext(keys::left)},
      {"KP_Right", esc + "[C", ext(keys::right)},
      {"KP_Up", esc + "[A", ext(keys::up)},
      {"KP_Down", esc + "[B", ext(keys::down)},
      {"KP_Delete", esc + "[3~", ext(keys::del)},
      {"KP_Home", esc + "[H", ext(keys::home)},
      {"KP_End", esc + "[F", ext(keys::end)},
      {"KP_Begin", esc + "[E", ext(keys::keypad_centre)},
      {"KP_Enter", "\r", chr(keys::enter)},
      {"shift+Home", esc + "[1;2H", ext(keys::home)},
      {"shift+End", esc + "[1;2F", ext(keys::end)},
      {"ctrl+Home", esc + "[1;5H", none},
      {"ctrl+Prior", esc + "[5;5~", none},
      {"super+Right", esc + "[1;9C", ext(keys::right)},
      {"alt+a (the same as typing a with an acute accent)", "\xc3\xa1", chr(160)},
      {"eacute", "\xc3\xa9", chr(130)},
      {"w", "w", "w"},
      {"KP_4 with Num Lock", "4", "4"},
      {"ctrl+a", "\x01", none}}},
    {"xterm in keypad mode",
     {{"Right", esc + "OC", ext(keys::right)},
      {"Home", esc + "OH", ext(keys::home)},
      {"End", esc + "OF", ext(keys::end)},
      {"Delete", esc + "[3~", ext(keys::del)},
      {"Insert", esc + "[2~", ext(keys::insert)},
      {"F1", esc + "OP", ext(keys::f1)},
      {"shift+Right", esc + "[1;2C", ext(keys::right)},
      {"ctrl+Right", esc + "[1;5C", ext(keys::ctrl_right)},
      {"alt+Right", esc + "[1;3C", ext(keys::alt_right)},
      {"ctrl+Delete", esc + "[3;5~", ext(keys::ctrl_del)},
      {"KP_Left", esc + "OD", ext(keys::left)},
      {"KP_Right", esc + "OC", ext(keys::right)},
      {"KP_Up", esc + "OA", ext(keys::up)},
      {"KP_Down", esc + "OB", ext(keys::down)},
      {"KP_Delete", esc + "[3~", ext(keys::del)},
      {"KP_Home", esc + "OH", ext(keys::home)},
      {"KP_End", esc + "OF", ext(keys::end)},
      {"KP_Begin", esc + "OE", ext(keys::keypad_centre)},
      {"KP_Enter", esc + "OM", chr(keys::enter)},
      {"KP_Add", esc + "Ok", "+"},
      {"KP_Subtract", esc + "Om", "-"},
      {"KP_Multiply", esc + "Oj", "*"},
      {"KP_Divide", esc + "Oo", "/"},
      {"shift+Home", esc + "[1;2H", ext(keys::home)},
      {"ctrl+Home", esc + "[1;5H", none}}},
    {"rxvt-unicode",
     {{"Right", esc + "[C", ext(keys::right)},
      {"Home", esc + "[7~", ext(keys::home)},
      {"End", esc + "[8~", ext(keys::end)},
      {"Delete", esc + "[3~", ext(keys::del)},
      {"Insert", esc + "[2~", ext(keys::insert)},
      {"Prior", esc + "[5~", ext(keys::page_up)},
      {"Next", esc + "[6~", ext(keys::page_down)},
      {"F1", esc + "[11~", ext(keys::f1)},
      {"F2", esc + "[12~", ext(keys::f1 + 1)},
      {"F5", esc + "[15~", ext(keys::f1 + 4)},
      {"F12", esc + "[24~", ext(keys::f12)},
      {"shift+F12", esc + "[24$", ext(keys::f12)},
      {"ctrl+F1", esc + "[11^", none},
      {"shift+Right", esc + "[c", ext(keys::right)},
      {"shift+Up", esc + "[a", ext(keys::up)},
      {"shift+Down", esc + "[b", ext(keys::down)},
      {"shift+Left", esc + "[d", ext(keys::left)},
      {"ctrl+Right", esc + "Oc", ext(keys::ctrl_right)},
      {"ctrl+Down", esc + "Ob", ext(keys::ctrl_down)},
      {"ctrl+Up", esc + "Oa", ext(keys::ctrl_up)},
      {"ctrl+Left", esc + "Od", ext(keys::ctrl_left)},
      {"alt+Right", esc + esc + "[C", ext(keys::alt_right)},
      {"alt+shift+Right", esc + esc + "[c", ext(keys::alt_right)},
      {"alt+ctrl+Right", esc + esc + "Oc", ext(keys::alt_right)},
      {"ctrl+Delete", esc + "[3^", ext(keys::ctrl_del)},
      {"ctrl+shift+Delete", esc + "[3@", ext(keys::ctrl_del)},
      {"alt+Delete", esc + esc + "[3~", ext(keys::alt_del)},
      {"shift+Delete", esc + "[3$", ext(keys::del)},
      {"BackSpace", "\x7f", chr(keys::backspace)},
      {"Return", "\r", chr(keys::enter)},
      {"Tab", "\t", chr(keys::tab)},
      {"KP_Left", esc + "[D", ext(keys::left)},
      {"KP_Right", esc + "[C", ext(keys::right)},
      {"KP_Up", esc + "[A", ext(keys::up)},
      {"KP_Down", esc + "[B", ext(keys::down)},
      {"KP_Delete", esc + "[3~", ext(keys::del)},
      {"KP_Home", esc + "[7~", ext(keys::home)},
      {"KP_End", esc + "[8~", ext(keys::end)},
      {"KP_Enter", "\r", chr(keys::enter)},
      {"shift+Home", esc + "[7$", ext(keys::home)},
      {"shift+End", esc + "[8$", ext(keys::end)},
      {"ctrl+Home", esc + "[7^", none},
      {"alt+a", esc + "a", none},
      {"alt+eacute", esc + "\xc3\xa9", none},
      {"eacute", "\xc3\xa9", chr(130)},
      {"KP_4 with Num Lock", "4", "4"}}},
    {"rxvt-unicode in keypad mode",
     {{"Right", esc + "[C", ext(keys::right)},
      {"Home", esc + "[7~", ext(keys::home)},
      {"ctrl+Right", esc + "Oc", ext(keys::ctrl_right)},
      {"alt+Left", esc + esc + "[D", ext(keys::alt_left)},
      {"KP_Left", esc + "Ot", ext(keys::left)},
      {"KP_Right", esc + "Ov", ext(keys::right)},
      {"KP_Up", esc + "Ox", ext(keys::up)},
      {"KP_Down", esc + "Or", ext(keys::down)},
      {"KP_Delete", esc + "On", ext(keys::del)},
      {"KP_Home", esc + "Ow", ext(keys::home)},
      {"KP_End", esc + "Oq", ext(keys::end)},
      {"KP_Prior", esc + "Oy", ext(keys::page_up)},
      {"KP_Next", esc + "Os", ext(keys::page_down)},
      {"KP_Insert", esc + "Op", ext(keys::insert)},
      {"KP_Begin", esc + "Ou", ext(keys::keypad_centre)},
      {"KP_Enter", esc + "OM", chr(keys::enter)},
      {"KP_Add", esc + "Ok", "+"},
      {"KP_Subtract", esc + "Om", "-"},
      {"alt+KP_Left", esc + esc + "Ot", ext(keys::alt_left)}}},
    {"st",
     {{"Right", esc + "[C", ext(keys::right)},
      {"Home", esc + "[H", ext(keys::home)},
      {"End", esc + "[4~", ext(keys::end)},
      {"Delete", esc + "[P", ext(keys::del)},
      {"Insert", esc + "[4h", ext(keys::insert)},
      {"Prior", esc + "[5~", ext(keys::page_up)},
      {"Next", esc + "[6~", ext(keys::page_down)},
      {"F1", esc + "OP", ext(keys::f1)},
      {"F5", esc + "[15~", ext(keys::f1 + 4)},
      {"F12", esc + "[24~", ext(keys::f12)},
      {"shift+Right", esc + "[1;2C", ext(keys::right)},
      {"ctrl+Right", esc + "[1;5C", ext(keys::ctrl_right)},
      {"alt+Right", esc + "[1;3C", ext(keys::alt_right)},
      {"ctrl+Down", esc + "[1;5B", ext(keys::ctrl_down)},
      {"ctrl+Up", esc + "[1;5A", ext(keys::ctrl_up)},
      {"ctrl+Left", esc + "[1;5D", ext(keys::ctrl_left)},
      {"ctrl+Delete", esc + "[M", ext(keys::ctrl_del)},
      {"alt+Delete (the same as Delete)", esc + "[P", ext(keys::del)},
      {"shift+Delete", esc + "[2K", ext(keys::del)},
      {"BackSpace", "\x7f", chr(keys::backspace)},
      {"Return", "\r", chr(keys::enter)},
      {"Tab", "\t", chr(keys::tab)},
      {"KP_Left", esc + "[D", ext(keys::left)},
      {"KP_Right", esc + "[C", ext(keys::right)},
      {"KP_Up", esc + "[A", ext(keys::up)},
      {"KP_Down", esc + "[B", ext(keys::down)},
      {"KP_Delete", esc + "[P", ext(keys::del)},
      {"KP_Home", esc + "[H", ext(keys::home)},
      {"KP_End", esc + "[4~", ext(keys::end)},
      {"KP_Begin", esc + "[E", ext(keys::keypad_centre)},
      {"KP_Enter", "\r", chr(keys::enter)},
      {"shift+Home", esc + "[2J", ext(keys::home)},
      {"shift+End", esc + "[K", ext(keys::end)},
      {"ctrl+Home (the same as Home)", esc + "[H", ext(keys::home)},
      {"ctrl+End", esc + "[J", none},
      {"alt+a", esc + "a", none},
      {"eacute", "\xc3\xa9", chr(130)},
      {"KP_4 with Num Lock", "4", "4"}}},
    {"st in keypad mode",
     {{"Right", esc + "OC", ext(keys::right)},
      {"Home", esc + "[1~", ext(keys::home)},
      {"End", esc + "[4~", ext(keys::end)},
      {"Delete", esc + "[3~", ext(keys::del)},
      {"Insert", esc + "[2~", ext(keys::insert)},
      {"ctrl+Delete", esc + "[3;5~", ext(keys::ctrl_del)},
      {"alt+Delete (the same as Delete)", esc + "[3~", ext(keys::del)},
      {"shift+Delete", esc + "[3;2~", ext(keys::del)},
      {"KP_Left", esc + "Ot", ext(keys::left)},
      {"KP_Right", esc + "Ov", ext(keys::right)},
      {"KP_Up", esc + "Ox", ext(keys::up)},
      {"KP_Down", esc + "Or", ext(keys::down)},
      {"KP_Delete", esc + "[3~", ext(keys::del)},
      {"KP_Home", esc + "[1~", ext(keys::home)},
      {"KP_End", esc + "[4~", ext(keys::end)},
      {"KP_Begin", esc + "[E", ext(keys::keypad_centre)},
      {"KP_Enter", "\r", chr(keys::enter)},
      {"shift+Home", esc + "[1;2H", ext(keys::home)},
      {"shift+End", esc + "[1;2F", ext(keys::end)},
      {"ctrl+Home (the same as Home)", esc + "[1~", ext(keys::home)}}},
    {"kitty",
     {{"Right", esc + "[C", ext(keys::right)},
      {"Home", esc + "[H", ext(keys::home)},
      {"End", esc + "[F", ext(keys::end)},
      {"Delete", esc + "[3~", ext(keys::del)},
      {"Insert", esc + "[2~", ext(keys::insert)},
      {"F1", esc + "OP", ext(keys::f1)},
      {"shift+F3", esc + "[13;2~", ext(keys::f1 + 2)},
      {"F12", esc + "[24~", ext(keys::f12)},
      {"shift+Right", esc + "[1;2C", ext(keys::right)},
      {"ctrl+Right", esc + "[1;5C", ext(keys::ctrl_right)},
      {"alt+Right", esc + "[1;3C", ext(keys::alt_right)},
      {"ctrl+Delete", esc + "[3;5~", ext(keys::ctrl_del)},
      {"alt+Delete", esc + "[3;3~", ext(keys::alt_del)},
      {"shift+Delete", esc + "[3;2~", ext(keys::del)},
      {"BackSpace", "\x7f", chr(keys::backspace)},
      {"KP_Left", esc + "[D", ext(keys::left)},
      {"KP_Begin", esc + "[E", ext(keys::keypad_centre)},
      {"KP_Enter", "\r", chr(keys::enter)},
      {"shift+Home", esc + "[1;2H", ext(keys::home)},
      {"ctrl+Home", esc + "[1;5H", none},
      {"alt+a", esc + "a", none},
      {"eacute", "\xc3\xa9", chr(130)}}},
    {"kitty in keypad mode",
     {{"Right", esc + "OC", ext(keys::right)},
      {"Home", esc + "OH", ext(keys::home)},
      {"End", esc + "OF", ext(keys::end)},
      {"KP_Left", esc + "OD", ext(keys::left)},
      {"KP_Begin", esc + "OE", ext(keys::keypad_centre)},
      {"KP_Enter", "\r", chr(keys::enter)}}},
    {"alacritty",
     {{"Right", esc + "[C", ext(keys::right)},
      {"Home", esc + "[H", ext(keys::home)},
      {"End", esc + "[F", ext(keys::end)},
      {"Delete", esc + "[3~", ext(keys::del)},
      {"F1", esc + "OP", ext(keys::f1)},
      {"ctrl+Right", esc + "[1;5C", ext(keys::ctrl_right)},
      {"alt+Right", esc + "[1;3C", ext(keys::alt_right)},
      {"ctrl+Delete", esc + "[3;5~", ext(keys::ctrl_del)},
      {"alt+Delete", esc + "[3;3~", ext(keys::alt_del)},
      {"KP_Left", esc + "[D", ext(keys::left)},
      {"KP_Enter", "\n", chr(keys::enter)},
      {"ctrl+Home", esc + "[1;5H", none},
      {"alt+a", esc + "a", none}}},
    {"alacritty in keypad mode",
     {{"Right", esc + "OC", ext(keys::right)},
      {"Home", esc + "OH", ext(keys::home)},
      {"End", esc + "OF", ext(keys::end)},
      {"KP_Up", esc + "OA", ext(keys::up)},
      {"KP_Enter", "\n", chr(keys::enter)}}},
    {"Linux console",
     {{"Right", esc + "[C", ext(keys::right)},
      {"Up", esc + "[A", ext(keys::up)},
      {"Home", esc + "[1~", ext(keys::home)},
      {"End", esc + "[4~", ext(keys::end)},
      {"Delete", esc + "[3~", ext(keys::del)},
      {"Insert", esc + "[2~", ext(keys::insert)},
      {"Prior", esc + "[5~", ext(keys::page_up)},
      {"Next", esc + "[6~", ext(keys::page_down)},
      {"F1", esc + "[[A", ext(keys::f1)},
      {"F2", esc + "[[B", ext(keys::f1 + 1)},
      {"F5", esc + "[[E", ext(keys::f1 + 4)},
      {"F6", esc + "[17~", ext(keys::f1 + 5)},
      {"F10", esc + "[21~", ext(keys::f1 + 9)},
      {"F11", esc + "[23~", ext(keys::f11)},
      {"F12", esc + "[24~", ext(keys::f12)},
      {"alt+Right", esc + esc + "[C", ext(keys::alt_right)},
      {"alt+Delete", esc + esc + "[3~", ext(keys::alt_del)},
      {"alt+F1", esc + esc + "[[A", none},
      {"KP_Left", esc + "[D", ext(keys::left)},
      {"KP_Home", esc + "[1~", ext(keys::home)},
      {"KP_End", esc + "[4~", ext(keys::end)},
      {"KP_Insert", esc + "[2~", ext(keys::insert)},
      {"KP_Delete", esc + "[3~", ext(keys::del)},
      {"KP_Begin", esc + "[G", ext(keys::keypad_centre)},
      {"KP_Enter", "\r", chr(keys::enter)},
      {"BackSpace", "\x7f", chr(keys::backspace)},
      {"ctrl+h", "\b", chr(keys::backspace)},
      {"Tab", "\t", chr(keys::tab)},
      {"alt+a", esc + "a", none},
      {"eacute", "\xc3\xa9", chr(130)}}},
    {"Linux console in cursor key mode",
     {{"Right", esc + "OC", ext(keys::right)},
      {"Down", esc + "OB", ext(keys::down)},
      {"KP_Up", esc + "OA", ext(keys::up)}}},
    {"screen",
     {{"Right", esc + "[C", ext(keys::right)},
      {"Home", esc + "[1~", ext(keys::home)},
      {"End", esc + "[4~", ext(keys::end)},
      {"Delete", esc + "[3~", ext(keys::del)},
      {"Insert", esc + "[2~", ext(keys::insert)},
      {"Prior", esc + "[5~", ext(keys::page_up)},
      {"F1", esc + "OP", ext(keys::f1)},
      {"F5", esc + "[15~", ext(keys::f1 + 4)},
      {"F12", esc + "[24~", ext(keys::f12)},
      {"shift+Tab", esc + "[Z", chr(keys::tab)},
      {"BackSpace", "\x7f", chr(keys::backspace)}}},
    {"screen in keypad mode",
     {{"Right", esc + "OC", ext(keys::right)},
      {"Up", esc + "OA", ext(keys::up)},
      {"Left", esc + "OD", ext(keys::left)},
      {"Down", esc + "OB", ext(keys::down)}}},
    {"tmux",
     {{"Right", esc + "[C", ext(keys::right)},
      {"Home", esc + "[1~", ext(keys::home)},
      {"End", esc + "[4~", ext(keys::end)},
      {"Delete", esc + "[3~", ext(keys::del)},
      {"F1", esc + "OP", ext(keys::f1)},
      {"shift+F1", esc + "[1;2P", ext(keys::f1)},
      {"ctrl+F5", esc + "[15;5~", none},
      {"shift+Right", esc + "[1;2C", ext(keys::right)},
      {"ctrl+Right", esc + "[1;5C", ext(keys::ctrl_right)},
      {"ctrl+Left", esc + "[1;5D", ext(keys::ctrl_left)},
      {"alt+Down", esc + "[1;3B", ext(keys::alt_down)},
      {"alt+Up", esc + "[1;3A", ext(keys::alt_up)},
      {"ctrl+Delete", esc + "[3;5~", ext(keys::ctrl_del)},
      {"alt+Delete", esc + "[3;3~", ext(keys::alt_del)},
      {"shift+Delete", esc + "[3;2~", ext(keys::del)},
      {"ctrl+Insert", esc + "[2;5~", none},
      {"shift+Home", esc + "[1;2H", ext(keys::home)},
      {"ctrl+Home", esc + "[1;5H", none},
      {"shift+End", esc + "[1;2F", ext(keys::end)},
      {"shift+Prior", esc + "[5;2~", ext(keys::page_up)}}},
    {"tmux in keypad mode",
     {{"Up", esc + "OA", ext(keys::up)},
      {"Right", esc + "OC", ext(keys::right)},
      {"ctrl+Right", esc + "[1;5C", ext(keys::ctrl_right)}}},
};

// Adds nothing to the fixture; it only binds the Dialect parameter.
class TerminalDialect : public testing::TestWithParam<Dialect> {};

// Each press is parsed alone by a fresh parser, so a failure points at exactly one press and
// cannot be caused by its neighbours.
TEST_P(TerminalDialect, EachPressGivesTheWindowsKey) {
    for (const Press& press : GetParam().presses) {
        // An empty expectation means no key at all, so the comparison is with an empty list.
        const Keys expected = press.expected.empty() ? Keys{} : Keys{press.expected};
        // The key name is streamed so that the failure message says which press gave the wrong
        // key.
        EXPECT_EQ(keys_of(press.bytes), expected) << press.key_name;
    }
}

// A sequence must end exactly where the terminal ends it, or it eats the next key's bytes.
TEST_P(TerminalDialect, PressesInOneReadGiveTheirKeysInOrder) {
    // All the dialect's bytes form one read with no pause between presses; the only pause is the
    // final timeout. A parser that waited for a pause to end a sequence would therefore run
    // presses together.
    std::string bytes;
    Keys expected;
    for (const Press& press : GetParam().presses) {
        bytes += press.bytes;
        // A press that gives nothing adds nothing, so the expected keys are the non-empty ones in
        // table order.
        if (!press.expected.empty()) expected.push_back(press.expected);
    }
    EXPECT_EQ(keys_of(bytes), expected);
}

// One suite instance per dialect. The generator keeps only letters and digits because GoogleTest
// parameter names allow only alphanumerics and underscores; for example "xterm in keypad mode"
// becomes "xterminkeypadmode". The names must stay distinct after stripping.
INSTANTIATE_TEST_SUITE_P(Measured, TerminalDialect, testing::ValuesIn(dialects),
                         [](const testing::TestParamInfo<Dialect>& info) {
                             std::string name;
                             for (const char c : info.param.name) {
                                 // The cast to unsigned char is needed because std::isalnum is
                                 // undefined for negative char values other than EOF, and bytes
                                 // above 0x7f are negative where char is signed.
                                 if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                             }
                             return name;
                         });

// Each sample is split at every inner byte. The first part must leave the parser pending, and the
// two reads plus a pause must give what the whole sample gives in one read. The samples cover
// modified CSI keys, SS3 keys, a doubled-escape Alt prefix, the $-ended and [[ forms, two- and
// three-byte UTF-8, and an unknown sequence, which must also be held whole and not half emitted.
TEST(TerminalKeys, ASequenceCutAnywhereBetweenTwoReadsGivesTheSameKeys) {
    const std::vector<std::string> samples = {
        esc + "[1;5C", esc + "[3;5~", esc + "OP",     esc + esc + "[C", esc + "[3$",  esc + "[[A",
        esc + "[24~",  "\xc3\xa9",    "\xe2\x96\x88", esc + "Ot",       esc + "[99~",
    };
    for (const std::string& sample : samples) {
        const Keys whole = keys_of(sample);
        // cut runs from 1 to size - 1 so that both parts are non-empty; for example, a 6-byte
        // sample is tried at five cuts.
        for (std::size_t cut = 1; cut < sample.size(); ++cut) {
            TerminalKeyParser parser;
            Keys out;
            parser.feed(sample.substr(0, cut), out);
            // Every proper prefix of a sample is an unfinished sequence or character, so after the
            // first part nothing may have been decided yet.
            EXPECT_TRUE(parser.pending()) << testing::PrintToString(sample) << " cut at " << cut;
            parser.feed(sample.substr(cut), out);
            // The only pause comes after both parts, as it would when a read boundary falls inside
            // one press.
            parser.timeout(out);
            EXPECT_EQ(out, whole) << testing::PrintToString(sample) << " cut at " << cut;
        }
    }
}

// The escape byte begins both the Escape key and every sequence, so the parser cannot tell which
// one it has until the pause.
TEST(TerminalKeys, ALoneEscapeIsTheEscapeKeyOnlyAfterThePause) {
    TerminalKeyParser parser;
    Keys out;
    parser.feed(esc, out);
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(parser.pending());
    // Only timeout() turns the held escape into the Escape key.
    parser.timeout(out);
    EXPECT_EQ(out, Keys{chr(keys::escape)});
    // Once flushed, nothing stays held.
    EXPECT_FALSE(parser.pending());

    // After the flush a plain letter is given at once, and feed() appends it after the earlier key
    // instead of replacing the list.
    parser.feed("w", out);
    EXPECT_EQ(out, (Keys{chr(keys::escape), "w"}));
}

// A printable byte is complete on arrival, so feed() gives it straight away and the later
// timeout() adds nothing.
TEST(TerminalKeys, APauseWithNothingPendingGivesNothing) {
    TerminalKeyParser parser;
    Keys out;
    parser.feed("b", out);
    EXPECT_FALSE(parser.pending());
    parser.timeout(out);
    EXPECT_EQ(out, Keys{"b"});
}

// An escape followed by anything that does not complete a known sequence is taken as Alt on that
// key, and such Alt presses give no key. The last two cases check that the prefix reaches no
// further than the key it modifies: a second w is read plainly, and an arrow after a doubled
// escape and a letter is still read.
TEST(TerminalKeys, EscapePrefixesAreAltAndGiveNothingAlone) {
    struct Case {
        std::string bytes;
        Keys expected;
    };
    const std::vector<Case> cases = {
        {esc + esc, {}},           // Alt+Escape
        {esc + "w", {}},           // Alt+w, ignored like the window's
        {esc + "\r", {}},          // Alt+Enter
        {esc + "\x7f", {}},        // Alt+BackSpace
        {esc + "[", {}},           // Alt+[ or a sequence cut short
        {esc + "O", {}},           // Alt+O
        {esc + "[1;", {}},         // an unfinished sequence
        {esc + "w" + "w", {"w"}},  // only the first letter had Alt
        {esc + esc + "w" + esc + "[D", {ext(keys::left)}},
    };
    // Each case is parsed alone, and its bytes are printed escaped when it fails.
    for (const Case& c : cases)
        EXPECT_EQ(keys_of(c.bytes), c.expected) << testing::PrintToString(c.bytes);
}

// A sequence the parser does not know, including reports a terminal may send unasked, is dropped
// from its escape to its final byte, and the byte after it is read normally. A sequence
// interrupted by an escape or a control byte is dropped only up to that byte, which is then read
// afresh. The 40-digit case checks that an over-long parameter run is dropped whole, with none of
// its digits read as keys.
TEST(TerminalKeys, UnknownSequencesAreDroppedWhole) {
    struct Case {
        std::string bytes;
        Keys expected;
    };
    const std::vector<Case> cases = {
        {esc + "[99~" + "b", {"b"}},
        {esc + "[200~" + "v", {"v"}},      // bracketed paste start
        {esc + "[?1;2c" + "c", {"c"}},     // a device attributes answer
        {esc + "[<0;10;5M" + "m", {"m"}},  // an SGR mouse report
        {esc + "[97;5u" + "j", {"j"}},     // kitty's Ctrl+a, not asked for
        {esc + "[2;3;4H" + "r", {"r"}},    // too many parameters
        {esc + "[ q" + "n", {"n"}},        // an intermediate byte
        {esc + "OZ" + "w", {"w"}},
        {esc + "[[Z" + "w", {"w"}},
        {esc + "[" + std::string(40, '1') + "~" + "w", {"w"}},  // longer than any key's
        {esc + "[1;" + esc + "[C", {ext(keys::right)}},         // cut short by another sequence
        {esc + "[1" + "\r", {chr(keys::enter)}},                // cut short by a control
        {esc + "O" + "\x01" + "w", {"w"}},
    };
    // Each case is parsed alone, so one case's leftovers cannot mask another's.
    for (const Case& c : cases)
        EXPECT_EQ(keys_of(c.bytes), c.expected) << testing::PrintToString(c.bytes);
}

// UTF-8 characters become the game's one-byte code page codes. A character whose code would fall
// below 32 is dropped, because the game would read it as a control key. Characters with no place
// in the code page are dropped too, and whatever follows them is still read, as the trailing a
// shows.
TEST(TerminalKeys, Utf8CharactersGiveTheirCodePageCodesAndNeverAControlKey) {
    struct Case {
        std::string bytes;
        Keys expected;
    };
    const std::vector<Case> cases = {
        {"\xc3\xa9", {chr(130)}},                    // é
        {"\xc3\xbc\xc3\xb1", {chr(129), chr(164)}},  // ü ñ
        {"\xc2\xbd", {chr(171)}},                    // ½
        {"\xe2\x96\x88", {chr(219)}},                // █
        {"\xe2\x8c\x82", {chr(127)}},                // ⌂
        // The symbols 1 to 31 would read as keys: ← as Escape, ♪ as Enter, ◘ as Backspace.
        {"\xe2\x86\x90\xe2\x99\xaa\xe2\x97\x98\xe2\x86\x91", {}},  // ← ♪ ◘ ↑
        {"\xe2\x82\xac", {}},                                      // € is not in the code page
        {"\xf0\x9f\x98\x80"
         "a",
         {"a"}},  // nor is an emoji
    };
    // Each case is parsed alone, and its bytes are printed escaped when it fails.
    for (const Case& c : cases)
        EXPECT_EQ(keys_of(c.bytes), c.expected) << testing::PrintToString(c.bytes);
}

// Each invalid form (a stray continuation byte, a character cut short, an overlong encoding, a
// surrogate, a value past the Unicode range, or bytes that cannot lead) is discarded, and the next
// byte is read as new input. A character cut short by an escape lets the escape start its
// sequence, and one cut short by the pause gives nothing.
TEST(TerminalKeys, MalformedUtf8IsDroppedAndWhatFollowsIsRead) {
    struct Case {
        std::string bytes;
        Keys expected;
    };
    const std::vector<Case> cases = {
        {"\x80"
         "a",
         {"a"}},  // a continuation byte alone
        {"\xc3"
         "a",
         {"a"}},  // a character cut short
        {"\xe2\x96" + esc + "[C", {ext(keys::right)}},
        {"\xc0\x80"
         "b",
         {"b"}},  // overlong
        {"\xe0\x80\xa9"
         "b",
         {"b"}},  // overlong
        {"\xed\xa0\x80"
         "c",
         {"c"}},  // a surrogate
        {"\xf4\x90\x80\x80"
         "c",
         {"c"}},  // past U+10FFFF
        {"\xf8\xff\xfe"
         "r",
         {"r"}},           // not lead bytes at all
        {"\xe2\x96", {}},  // cut short by the pause
    };
    // Each case is parsed alone, and its bytes are printed escaped when it fails.
    for (const Case& c : cases)
        EXPECT_EQ(keys_of(c.bytes), c.expected) << testing::PrintToString(c.bytes);
}

// Every byte below 0x20 except the five the game uses is sent in one read, followed by a letter.
// All of them must give nothing, and none may start a held state that would swallow the m.
TEST(TerminalKeys, ControlCharactersOtherThanTheGamesKeysGiveNothing) {
    std::string controls;
    for (int byte = 0; byte < 0x20; ++byte) {
        // Tab, newline, carriage return and backspace each give a key in the dialect table
        // (newline is Enter, backspace is Backspace), and escape starts sequences, so they are
        // left out. Byte 0 is included; appending it to a std::string keeps it as data.
        if (byte != '\t' && byte != '\n' && byte != '\r' && byte != '\b' && byte != 0x1b) {
            controls += static_cast<char>(byte);
        }
    }
    EXPECT_EQ(keys_of(controls + "m"), Keys{"m"});
}

}  // namespace
