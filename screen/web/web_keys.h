// Turns the page's key presses (a KeyboardEvent's `key` and modifiers) into the game's key
// strings (key_string.h) and page requests. Pure: reads only the event it is given.
#pragma once

#include <string>
#include <string_view>

// What the page reads of one keydown.
struct WebKeyEvent {
    std::string_view name;   // the event's `key` when it names a key ("ArrowUp", "Enter"...)
    char32_t character = 0;  // the character when `key` is one character, else 0
    bool ctrl = false;
    bool alt = false;
    bool meta = false;
    bool alt_graph = false;  // AltGr types the layout's character, whatever Ctrl and Alt say
};

struct TranslatedWebKey {
    std::string key;                  // the key string to queue, "" for none
    bool toggle_full_screen = false;  // Alt+Enter
    // The game takes the press: the browser must not act on it too (scroll, move the focus).
    bool taken() const { return !key.empty() || toggle_full_screen; }
};

TranslatedWebKey translate_web_key(const WebKeyEvent& event);
