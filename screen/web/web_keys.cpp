// How the page's key presses become key strings.
//
// A key that types a character gives its code page 437 code, unless Ctrl, Alt or the system key
// is held, when it gives nothing and the browser keeps the press for its shortcuts (Ctrl+W,
// Ctrl+T). Named keys give their extended code; the keypad with Num Lock off names its keys as
// the cursor keys do, and its 5 is "Clear". Only Alt and Ctrl change a code, and only where the
// PC has one (arrows and Delete; Alt wins when both are held).

#include "screen/web/web_keys.h"

#include <array>
#include <utility>

#include "screen/model/font.h"
#include "screen/model/key_string.h"

namespace {

using NamedKey = std::pair<std::string_view, int>;

constexpr std::array<NamedKey, 23> extended_codes{{
    {"ArrowUp", keys::up},
    {"ArrowDown", keys::down},
    {"ArrowLeft", keys::left},
    {"ArrowRight", keys::right},
    {"Home", keys::home},
    {"End", keys::end},
    {"PageUp", keys::page_up},
    {"PageDown", keys::page_down},
    {"Insert", keys::insert},
    {"Delete", keys::del},
    {"Clear", keys::keypad_centre},
    {"F1", keys::f1},
    {"F2", keys::f1 + 1},
    {"F3", keys::f1 + 2},
    {"F4", keys::f1 + 3},
    {"F5", keys::f1 + 4},
    {"F6", keys::f1 + 5},
    {"F7", keys::f1 + 6},
    {"F8", keys::f1 + 7},
    {"F9", keys::f1 + 8},
    {"F10", keys::f1 + 9},
    {"F11", keys::f11},
    {"F12", keys::f12},
}};

// Keys with a control character.
constexpr std::array<NamedKey, 4> control_characters{{
    {"Enter", keys::enter},
    {"Escape", keys::escape},
    {"Backspace", keys::backspace},
    {"Tab", keys::tab},
}};

template <std::size_t size>
int code_of(const std::array<NamedKey, size>& table, std::string_view name) {
    for (const auto& [key_name, code] : table) {
        if (key_name == name) return code;
    }
    return 0;
}

}  // namespace

TranslatedWebKey translate_web_key(const WebKeyEvent& event) {
    TranslatedWebKey result;
    if (event.character != 0) {
        if (event.alt_graph || (!event.ctrl && !event.alt && !event.meta)) {
            result.key = keys::typed_character(font::cp437_of(event.character));
        }
        return result;
    }
    if (event.meta) return result;
    if (event.alt && event.name == "Enter") {
        result.toggle_full_screen = true;
    } else if (event.alt && event.name == "F4") {
        result.key = keys::extended(keys::close_request);
    } else if (const int code = code_of(extended_codes, event.name); code != 0) {
        if (const int modified = keys::modified(code, event.ctrl, event.alt); modified != 0) {
            result.key = keys::extended(modified);
        }
    } else if (const int character = code_of(control_characters, event.name); character != 0) {
        if (!event.ctrl && !event.alt) result.key = keys::character(character);
    }
    return result;
}
