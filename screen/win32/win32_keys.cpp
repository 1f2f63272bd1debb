// How Windows keyboard messages become key strings.
//
// TranslateMessage follows each press that types with a WM_CHAR (or WM_SYSCHAR when Alt is
// held): Enter, Escape, Backspace and Tab give control characters there, and so do Ctrl+letter.
// The press alone is read for every key without a printable character, and WM_CHAR only for
// characters from 32 up, so each key counts once and Ctrl+letter gives nothing, as in the other
// backends. Only Alt and Ctrl change a code, and only where the PC has one (arrows and Delete;
// Alt wins when both are held).

#include "screen/win32/win32_keys.h"

#include <windows.h>

#include "screen/model/font.h"
#include "screen/model/key_string.h"

namespace {

// Bit 30 of a key message's lParam: the key was already down, so this is an auto-repeat.
constexpr std::intptr_t previously_down = std::intptr_t{1} << 30;

// The extended code of a key without a character; 0 for a key the game has no code for. The
// keypad with Num Lock off sends the cursor keys' codes, and VK_CLEAR for its 5.
int extended_code(unsigned virtual_key) {
    if (virtual_key >= VK_F1 && virtual_key <= VK_F10) {
        return keys::f1 + static_cast<int>(virtual_key - VK_F1);
    }
    switch (virtual_key) {
        case VK_UP:
            return keys::up;
        case VK_DOWN:
            return keys::down;
        case VK_LEFT:
            return keys::left;
        case VK_RIGHT:
            return keys::right;
        case VK_HOME:
            return keys::home;
        case VK_END:
            return keys::end;
        case VK_PRIOR:
            return keys::page_up;
        case VK_NEXT:
            return keys::page_down;
        case VK_INSERT:
            return keys::insert;
        case VK_DELETE:
            return keys::del;
        case VK_CLEAR:
            return keys::keypad_centre;
        case VK_F11:
            return keys::f11;
        case VK_F12:
            return keys::f12;
        default:
            return 0;
    }
}

int control_character(unsigned virtual_key) {
    switch (virtual_key) {
        case VK_RETURN:
            return keys::enter;
        case VK_ESCAPE:
            return keys::escape;
        case VK_BACK:
            return keys::backspace;
        case VK_TAB:
            return keys::tab;
        default:
            return 0;
    }
}

// The key of a press that is not Alt+Enter or Alt+F4.
std::string key_of_press(unsigned virtual_key, Win32Modifiers modifiers) {
    if (const int code = extended_code(virtual_key); code != 0) {
        const int modified = keys::modified(code, modifiers.ctrl, modifiers.alt);
        return modified != 0 ? keys::extended(modified) : std::string();
    }
    const int character = control_character(virtual_key);
    if (character != 0 && !modifiers.ctrl && !modifiers.alt) return keys::character(character);
    return {};
}

// A typed character. Control characters come with the presses that gave them, and surrogates
// are halves of characters that code page 437 lacks anyway.
std::string key_of_character(char16_t unit, Win32Modifiers modifiers) {
    if (unit >= 0xD800 && unit <= 0xDFFF) return {};
    const bool alt_gr = modifiers.ctrl && modifiers.alt;
    if ((modifiers.ctrl || modifiers.alt) && !alt_gr) return {};
    return keys::typed_character(font::cp437_of(unit));
}

Win32Key translate_press(unsigned virtual_key, bool repeat, Win32Modifiers modifiers) {
    Win32Key result;
    if (modifiers.alt && virtual_key == VK_RETURN) {
        // Held down, it would switch back and forth with every repeat.
        result.toggle_full_screen = !repeat;
    } else if (modifiers.alt && virtual_key == VK_F4) {
        result.key = keys::extended(keys::close_request);
    } else {
        result.key = key_of_press(virtual_key, modifiers);
    }
    return result;
}

}  // namespace

Win32Key translate_key_message(unsigned message, std::uintptr_t wparam, std::intptr_t lparam,
                               Win32Modifiers modifiers) {
    switch (message) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            return translate_press(static_cast<unsigned>(wparam), (lparam & previously_down) != 0,
                                   modifiers);
        case WM_CHAR:
            return {key_of_character(static_cast<char16_t>(wparam), modifiers)};
        case WM_SYSCHAR: {
            Win32Key result;
            result.pass_to_system = wparam == ' ';
            return result;
        }
        default:
            return {};
    }
}

std::string translate_console_key(unsigned virtual_key, char16_t character,
                                  Win32Modifiers modifiers) {
    if (character >= keys::space) return key_of_character(character, modifiers);
    return translate_press(virtual_key, false, modifiers).key;
}
