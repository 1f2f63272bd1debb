// Turns Windows keyboard messages into the game's key strings (key_string.h) and window
// requests. Pure: reads only the message it is given and the modifiers held when it came.
#pragma once

#include <cstdint>
#include <string>

struct Win32Modifiers {
    bool ctrl = false;
    bool alt = false;  // AltGr is Ctrl and Alt together
};

// What one message asks of the game.
struct Win32Key {
    std::string key;                  // the key string to queue; empty for none
    bool toggle_full_screen = false;  // Alt+Enter
    bool pass_to_system = false;      // DefWindowProc should still see the message
};

// WM_KEYDOWN, WM_SYSKEYDOWN, WM_CHAR, WM_SYSCHAR and the releases and dead keys, with their
// wParam and lParam. Keys without a character give their code on their press, auto-repeats
// like fresh presses; characters come from WM_CHAR in code page 437 (AltGr and dead keys
// included), with nothing for a character typed with Ctrl or Alt. WM_SYSKEYDOWN, WM_SYSKEYUP and
// WM_SYSCHAR are kept from the system (F10 and Alt would open the menu and take the next keys;
// Alt+F4 would close the window) except Alt+Space, which opens the system menu.
Win32Key translate_key_message(unsigned message, std::uintptr_t wparam, std::intptr_t lparam,
                               Win32Modifiers modifiers);

// A key press of the console, given by its virtual-key code and the UTF-16 unit it types (0 for
// none): the same keys as in the window.
std::string translate_console_key(unsigned virtual_key, char16_t character,
                                  Win32Modifiers modifiers);
