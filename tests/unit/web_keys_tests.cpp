/*
 * Checks translate_web_key, which turns a browser key event into the key string the program reads,
 * a request to switch the full screen, or nothing. The event is either a key name or a typed
 * character, with modifier flags. Helper functions build events and layer modifiers onto copies.
 * Each case lists the expected string and toggle; an empty string with no toggle means the event
 * is not taken and stays the browser's.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "screen/model/key_string.h"
#include "screen/web/web_keys.h"

namespace {

// toggle_full_screen defaults to false, so most cases give only a description, an event and a key.
struct Case {
    const char* what;
    WebKeyEvent event;
    std::string key;
    bool toggle_full_screen = false;
};

// Lets gtest show a failing case by its description.
std::ostream& operator<<(std::ostream& out, const Case& c) {
    return out << c.what;
}

WebKeyEvent named(const char* name) {
    WebKeyEvent event;
    event.name = name;
    return event;
}
WebKeyEvent typed(char32_t character) {
    WebKeyEvent event;
    event.character = character;
    return event;
}
// The event is taken by value, so ctrl, alt and the other helpers return a changed copy and can
// nest, as in alt(ctrl(...)).
template <typename Modify>
WebKeyEvent with(WebKeyEvent event, Modify modify) {
    modify(event);
    return event;
}
WebKeyEvent ctrl(WebKeyEvent event) {
    return with(event, [](WebKeyEvent& e) { e.ctrl = true; });
}
WebKeyEvent alt(WebKeyEvent event) {
    return with(event, [](WebKeyEvent& e) { e.alt = true; });
}
WebKeyEvent meta(WebKeyEvent event) {
    return with(event, [](WebKeyEvent& e) { e.meta = true; });
}
WebKeyEvent alt_graph(WebKeyEvent event) {
    // Windows reports AltGr as Ctrl and Alt held together.
    return with(event, [](WebKeyEvent& e) { e.ctrl = e.alt = e.alt_graph = true; });
}

class WebKeys : public testing::TestWithParam<Case> {};

TEST_P(WebKeys, GiveTheKeyStringOfTheWindow) {
    const Case& c = GetParam();
    const TranslatedWebKey translated = translate_web_key(c.event);
    EXPECT_EQ(translated.key, c.key);
    EXPECT_EQ(translated.toggle_full_screen, c.toggle_full_screen);
    // taken() must be true exactly when there is a key string or a full-screen switch.
    EXPECT_EQ(translated.taken(), !c.key.empty() || c.toggle_full_screen);
}

// Typed characters are mapped into code page 437, and those it lacks give no key. Ctrl, Alt or the
// system key with a letter also give none, while AltGr still types even though it sets Ctrl and
// Alt too. Named keys give keys::extended strings, F10 being keys::f1 + 9, and with both Alt and
// Ctrl held the Alt code is chosen.
INSTANTIATE_TEST_SUITE_P(
    Cases, WebKeys,
    testing::Values(
        Case{"letter", typed(U'r'), "r"}, Case{"capital", typed(U'R'), "R"},
        Case{"space", typed(U' '), " "}, Case{"digit", typed(U'7'), "7"},
        Case{"accented letter in code page 437", typed(U'é'), "\x82"},
        Case{"character the code page lacks", typed(U'€'), ""},
        Case{"PC symbol that would read as Escape", typed(U'←'), ""},
        Case{"AltGr types its character", alt_graph(typed(U'@')), "@"},
        Case{"Ctrl+letter stays the browser's", ctrl(typed(U'w')), ""},
        Case{"Alt+letter", alt(typed(U'n')), ""}, Case{"system key+letter", meta(typed(U'r')), ""},
        Case{"Up", named("ArrowUp"), keys::extended(keys::up)},
        Case{"Down", named("ArrowDown"), keys::extended(keys::down)},
        Case{"Left", named("ArrowLeft"), keys::extended(keys::left)},
        Case{"Right", named("ArrowRight"), keys::extended(keys::right)},
        Case{"Delete", named("Delete"), keys::extended(keys::del)},
        Case{"Home", named("Home"), keys::extended(keys::home)},
        Case{"End", named("End"), keys::extended(keys::end)},
        Case{"Page Up", named("PageUp"), keys::extended(keys::page_up)},
        Case{"Page Down", named("PageDown"), keys::extended(keys::page_down)},
        Case{"Insert", named("Insert"), keys::extended(keys::insert)},
        Case{"keypad 5 without Num Lock", named("Clear"), keys::extended(keys::keypad_centre)},
        Case{"F1", named("F1"), keys::extended(keys::f1)},
        Case{"F10", named("F10"), keys::extended(keys::f1 + 9)},
        Case{"F11", named("F11"), keys::extended(keys::f11)},
        Case{"F12", named("F12"), keys::extended(keys::f12)},
        Case{"Ctrl+Up", ctrl(named("ArrowUp")), keys::extended(keys::ctrl_up)},
        Case{"Ctrl+Delete", ctrl(named("Delete")), keys::extended(keys::ctrl_del)},
        Case{"Alt+Left", alt(named("ArrowLeft")), keys::extended(keys::alt_left)},
        Case{"Alt wins over Ctrl", alt(ctrl(named("ArrowRight"))), keys::extended(keys::alt_right)},
        Case{"Ctrl+Home has no code", ctrl(named("Home")), ""},
        Case{"Alt+F4 asks to close", alt(named("F4")), keys::extended(keys::close_request)},
        Case{"Enter", named("Enter"), "\r"}, Case{"Escape", named("Escape"), "\x1b"},
        Case{"Backspace", named("Backspace"), "\b"}, Case{"Tab", named("Tab"), "\t"},
        Case{"Ctrl+Tab stays the browser's", ctrl(named("Tab")), ""},
        Case{"Alt+Enter switches the full screen", alt(named("Enter")), "", true},
        Case{"system key+arrow", meta(named("ArrowLeft")), ""},
        Case{"Shift alone", named("Shift"), ""}, Case{"dead key", named("Dead"), ""},
        Case{"unknown key", named("Unidentified"), ""}));

}  // namespace
