/*
 * Checks the Win32 key translation against the messages Windows sends, expecting each one to give
 * the same key string as the other backends, which ext and chr build through keys::extended and
 * keys::character. The parameterised suite sends every Case through translate_key_message as a
 * first press and requires its key and no full-screen toggle. Separate tests cover auto-repeat,
 * Alt+Enter's toggle, which Alt messages reach the system, and translate_console_key on console
 * records. An empty expected key means nothing is queued, so a key that types comes through its
 * WM_CHAR and not also through its press, or it would arrive twice.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <ostream>
#include <string>
#include <vector>

#include "screen/model/key_string.h"
#include "screen/win32/win32_keys.h"

namespace {

// lParam of a first press, and of an auto-repeat (the key was already down: bit 30).
constexpr std::intptr_t first_press = 1;
// The low word of lParam is the repeat count, here 1; bit 30 is set when the key was already down
// before this message.
constexpr std::intptr_t auto_repeat = (std::intptr_t{1} << 30) | 1;

constexpr Win32Modifiers none{};
constexpr Win32Modifiers ctrl{true, false};
constexpr Win32Modifiers alt{false, true};
// Windows reports AltGr as Ctrl and Alt held together, so alt_gr sets both flags, the same two
// that ctrl and alt set one at a time.
constexpr Win32Modifiers alt_gr{true, true};

std::string ext(int code) {
    return keys::extended(code);
}
std::string chr(int code) {
    return keys::character(code);
}

// One message as the window procedure would receive it, with the modifiers held at that moment.
struct Case {
    // The case's name, printed through operator<< when a parameterised test fails.
    const char* what;
    unsigned message;
    std::uintptr_t wparam;
    Win32Modifiers modifiers;
    std::string key;  // expected; empty for none
};

// Lets gtest name a failing parameter by its description instead of dumping its bytes.
std::ostream& operator<<(std::ostream& out, const Case& c) {
    return out << c.what;
}

// What Windows sends for each key: the press (WM_KEYDOWN, or WM_SYSKEYDOWN with Alt and for
// F10), then for a key that types, the WM_CHAR (WM_SYSCHAR with Alt) that TranslateMessage adds.
const std::vector<Case> cases = {
    // The drawing loop's keys.
    {"Up", WM_KEYDOWN, VK_UP, none, ext(keys::up)},
    {"Down", WM_KEYDOWN, VK_DOWN, none, ext(keys::down)},
    {"Left", WM_KEYDOWN, VK_LEFT, none, ext(keys::left)},
    {"Right", WM_KEYDOWN, VK_RIGHT, none, ext(keys::right)},
    {"Delete", WM_KEYDOWN, VK_DELETE, none, ext(keys::del)},
    {"Escape press", WM_KEYDOWN, VK_ESCAPE, none, chr(27)},
    {"Escape's own character", WM_CHAR, 27, none, ""},
    {"space press types through its character", WM_KEYDOWN, VK_SPACE, none, ""},
    {"space character", WM_CHAR, ' ', none, " "},
    {"letter press types through its character", WM_KEYDOWN, 'R', none, ""},
    {"r", WM_CHAR, 'r', none, "r"},
    {"R", WM_CHAR, 'R', none, "R"},
    // The other keys without a character.
    {"Home", WM_KEYDOWN, VK_HOME, none, ext(keys::home)},
    {"End", WM_KEYDOWN, VK_END, none, ext(keys::end)},
    {"Page Up", WM_KEYDOWN, VK_PRIOR, none, ext(keys::page_up)},
    {"Page Down", WM_KEYDOWN, VK_NEXT, none, ext(keys::page_down)},
    {"Insert", WM_KEYDOWN, VK_INSERT, none, ext(keys::insert)},
    {"keypad 5 with Num Lock off", WM_KEYDOWN, VK_CLEAR, none, ext(keys::keypad_centre)},
    {"F1", WM_KEYDOWN, VK_F1, none, ext(59)},
    {"F9", WM_KEYDOWN, VK_F9, none, ext(67)},
    {"F10, a system key", WM_SYSKEYDOWN, VK_F10, none, ext(68)},
    {"F11", WM_KEYDOWN, VK_F11, none, ext(keys::f11)},
    {"F12", WM_KEYDOWN, VK_F12, none, ext(keys::f12)},
    {"Enter", WM_KEYDOWN, VK_RETURN, none, chr(13)},
    {"Enter's own character", WM_CHAR, 13, none, ""},
    {"Backspace", WM_KEYDOWN, VK_BACK, none, chr(8)},
    {"Backspace's own character", WM_CHAR, 8, none, ""},
    {"Tab", WM_KEYDOWN, VK_TAB, none, chr(9)},
    {"Tab's own character", WM_CHAR, 9, none, ""},
    // Ctrl and Alt change the arrows and Delete, and nothing else has a code with them.
    {"Ctrl+Up", WM_KEYDOWN, VK_UP, ctrl, ext(keys::ctrl_up)},
    {"Ctrl+Down", WM_KEYDOWN, VK_DOWN, ctrl, ext(keys::ctrl_down)},
    {"Ctrl+Left", WM_KEYDOWN, VK_LEFT, ctrl, ext(keys::ctrl_left)},
    {"Ctrl+Right", WM_KEYDOWN, VK_RIGHT, ctrl, ext(keys::ctrl_right)},
    {"Ctrl+Delete", WM_KEYDOWN, VK_DELETE, ctrl, ext(keys::ctrl_del)},
    {"Alt+Up", WM_SYSKEYDOWN, VK_UP, alt, ext(keys::alt_up)},
    {"Alt+Down", WM_SYSKEYDOWN, VK_DOWN, alt, ext(keys::alt_down)},
    {"Alt+Left", WM_SYSKEYDOWN, VK_LEFT, alt, ext(keys::alt_left)},
    {"Alt+Right", WM_SYSKEYDOWN, VK_RIGHT, alt, ext(keys::alt_right)},
    {"Alt+Delete", WM_SYSKEYDOWN, VK_DELETE, alt, ext(keys::alt_del)},
    {"Ctrl+Alt+Right: Alt wins", WM_KEYDOWN, VK_RIGHT, alt_gr, ext(keys::alt_right)},
    {"Ctrl+Home", WM_KEYDOWN, VK_HOME, ctrl, ""},
    {"Alt+F1", WM_SYSKEYDOWN, VK_F1, alt, ""},
    {"Ctrl+Enter", WM_KEYDOWN, VK_RETURN, ctrl, ""},
    {"Ctrl+Enter's line feed", WM_CHAR, 10, ctrl, ""},
    {"Ctrl+Escape", WM_KEYDOWN, VK_ESCAPE, ctrl, ""},
    {"Ctrl+R's control character", WM_CHAR, 18, ctrl, ""},
    {"Ctrl+[ gives Escape's character, not Escape", WM_CHAR, 27, ctrl, ""},
    {"Ctrl+space", WM_CHAR, ' ', ctrl, ""},
    {"Alt+r press", WM_SYSKEYDOWN, 'R', alt, ""},
    {"Alt+r character", WM_SYSCHAR, 'r', alt, ""},
    {"Alt+F4 asks to close", WM_SYSKEYDOWN, VK_F4, alt, ext(keys::close_request)},
    {"F4", WM_KEYDOWN, VK_F4, none, ext(62)},
    // Characters of the layout, in code page 437.
    {"digit", WM_CHAR, '7', none, "7"},
    {"e acute", WM_CHAR, u'é', none, chr(130)},
    {"e grave", WM_CHAR, u'è', none, chr(138)},
    {"pound sign", WM_CHAR, u'£', none, chr(156)},
    {"AltGr types the layout's character", WM_CHAR, '@', alt_gr, "@"},
    {"a character code page 437 lacks", WM_CHAR, u'€', alt_gr, ""},
    {"a surrogate half", WM_CHAR, 0xD83D, none, ""},
    {"a dead key alone", WM_DEADCHAR, '^', none, ""},
    {"the dead key's character that follows", WM_CHAR, u'ê', none, chr(136)},
    // Modifiers and locks alone, and releases.
    {"Shift", WM_KEYDOWN, VK_SHIFT, none, ""},
    {"Ctrl", WM_KEYDOWN, VK_CONTROL, ctrl, ""},
    {"Alt", WM_SYSKEYDOWN, VK_MENU, alt, ""},
    {"Num Lock", WM_KEYDOWN, VK_NUMLOCK, none, ""},
    {"Caps Lock", WM_KEYDOWN, VK_CAPITAL, none, ""},
    {"Windows key", WM_KEYDOWN, VK_LWIN, none, ""},
    {"release of Right", WM_KEYUP, VK_RIGHT, none, ""},
    {"release of F10", WM_SYSKEYUP, VK_F10, none, ""},
};

class Win32KeyMessage : public testing::TestWithParam<Case> {};

TEST_P(Win32KeyMessage, GivesTheKeyOfTheOtherBackends) {
    const Case& c = GetParam();
    // Every table case is a first press; repeats are checked separately, and for Alt+Enter they
    // behave differently.
    const Win32Key result = translate_key_message(c.message, c.wparam, first_press, c.modifiers);
    EXPECT_EQ(result.key, c.key);
    // No table entry is Alt+Enter, the only combination expected to toggle full screen.
    EXPECT_FALSE(result.toggle_full_screen);
}

// ValuesIn makes one test per table entry, in table order, under the Keys prefix.
INSTANTIATE_TEST_SUITE_P(Keys, Win32KeyMessage, testing::ValuesIn(cases));

// Holding a key must keep producing it: with bit 30 set the result equals the first press's. The
// non-empty check stops the comparison from passing with both results empty.
TEST(Win32Keys, AutoRepeatsGiveTheirKeyLikeFreshPresses) {
    for (const unsigned key : {VK_RIGHT, VK_DELETE, VK_ESCAPE, VK_F5}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(translate_key_message(WM_KEYDOWN, key, auto_repeat, none).key,
                  translate_key_message(WM_KEYDOWN, key, first_press, none).key);
        EXPECT_FALSE(translate_key_message(WM_KEYDOWN, key, auto_repeat, none).key.empty());
    }
}

// The first press toggles full screen and queues no key. The auto-repeat with bit 30 set must not
// toggle, or a held Alt+Enter would flip the screen back and forth. The WM_SYSCHAR '\r' that
// follows must also give nothing.
TEST(Win32Keys, AltEnterSwitchesTheScreenOncePerPressAndQueuesNothing) {
    const Win32Key pressed = translate_key_message(WM_SYSKEYDOWN, VK_RETURN, first_press, alt);
    EXPECT_TRUE(pressed.toggle_full_screen);
    EXPECT_EQ(pressed.key, "");
    const Win32Key held = translate_key_message(WM_SYSKEYDOWN, VK_RETURN, auto_repeat, alt);
    EXPECT_FALSE(held.toggle_full_screen);
    EXPECT_EQ(held.key, "");
    EXPECT_EQ(translate_key_message(WM_SYSCHAR, '\r', first_press, alt).key, "");
}

// The system would open the menu on F10 or a lone Alt, and take the keys after it, or close the
// window on Alt+F4; only Alt+Space, which opens the system menu, reaches it.
TEST(Win32Keys, OnlyAltSpaceReachesTheSystem) {
    // Only Alt+Space's character is passed on, so that the system menu can open.
    EXPECT_TRUE(translate_key_message(WM_SYSCHAR, ' ', first_press, alt).pass_to_system);
    // Alt messages that must not be passed on, among them Alt+Space's own key press, so that only
    // its character opens the menu.
    const std::vector<std::pair<unsigned, std::uintptr_t>> kept = {
        {WM_SYSKEYDOWN, VK_F10},  {WM_SYSKEYUP, VK_F10},  {WM_SYSKEYDOWN, VK_MENU},
        {WM_SYSKEYUP, VK_MENU},   {WM_SYSKEYDOWN, VK_F4}, {WM_SYSCHAR, 'r'},
        {WM_SYSKEYDOWN, VK_SPACE}};
    for (const auto& [message, wparam] : kept) {
        // The message and the wParam are traced as numbers, so a failure shows which pair went
        // through.
        SCOPED_TRACE(testing::Message() << message << " " << wparam);
        EXPECT_FALSE(translate_key_message(message, wparam, first_press, alt).pass_to_system);
    }
}

// A console key record carries the virtual key and the character together, so one call chooses
// between them. For example, 'R' with 'r' gives "r" and VK_ESCAPE with 27 gives chr(27), while
// Ctrl+R's control character 18 and Alt with Enter give nothing. F5 with no modifier gives
// ext(63), but with Ctrl it gives nothing.
TEST(Win32Keys, TheConsoleGivesTheSameKeysFromItsRecords) {
    struct ConsoleCase {
        unsigned virtual_key;
        char16_t character;
        Win32Modifiers modifiers;
        std::string key;
    };
    const std::vector<ConsoleCase> console_cases = {
        {VK_RIGHT, 0, none, ext(keys::right)},
        {VK_DELETE, 0, none, ext(keys::del)},
        {VK_DELETE, 0, alt, ext(keys::alt_del)},
        {VK_LEFT, 0, ctrl, ext(keys::ctrl_left)},
        {VK_ESCAPE, 27, none, chr(27)},
        {VK_RETURN, 13, none, chr(13)},
        {VK_BACK, 8, none, chr(8)},
        {VK_TAB, 9, none, chr(9)},
        {'R', 'r', none, "r"},
        {'R', 18, ctrl, ""},
        {'E', u'é', none, chr(130)},
        {VK_SPACE, ' ', none, " "},
        {VK_F5, 0, none, ext(63)},
        {VK_F5, 0, ctrl, ""},
        {VK_CLEAR, 0, none, ext(keys::keypad_centre)},
        {VK_SHIFT, 0, none, ""},
        {VK_RETURN, 13, alt, ""},
    };
    for (const auto& c : console_cases) {
        // char16_t cannot be streamed as text, so the trace shows the character as its number.
        SCOPED_TRACE(testing::Message() << c.virtual_key << " " << int{c.character});
        EXPECT_EQ(translate_console_key(c.virtual_key, c.character, c.modifiers), c.key);
    }
}

}  // namespace
