// How SDL events become key strings.
//
// Keys that type a character (letters, digits, space, the keypad with Num Lock on) give nothing
// on their key press: the SDL_TEXTINPUT that follows carries the character, decoded from UTF-8
// and converted to code page 437. Text may also come with no key press at all. Other keys give
// their code from the key press. Only Alt and Ctrl change a code, and only where the PC has a
// code the game uses (arrows and Delete; Alt wins when both are held). Any other key held with
// Ctrl or Alt gives nothing, and the text an Alt+letter still brings is skipped. A right Alt
// whose text is not the key's own character is AltGr typing a character of the layout.

#include "screen/sdl/sdl_keys.h"

#include <cstring>
#include <string_view>

#include "screen/model/font.h"
#include "screen/model/key_string.h"

namespace {

struct Utf8Character {
    char32_t code_point = 0;
    std::size_t length = 1;  // bytes read; 1 for a malformed sequence, whose first byte is dropped
    bool valid = false;
};

// The character at the start of a non-empty `text`, rejecting truncated and overlong sequences.
// Surrogates and values past U+10FFFF decode, but code page 437 has no character for them.
Utf8Character decode_utf8(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text[0]);
    std::size_t length = 0;
    char32_t code_point = 0;
    char32_t smallest = 0;
    if (lead < 0x80) return {lead, 1, true};
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        code_point = lead & 0x1F;
        smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        code_point = lead & 0x0F;
        smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        code_point = lead & 0x07;
        smallest = 0x10000;
    } else {
        return {};
    }
    if (text.size() < length) return {};
    for (std::size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if ((byte & 0xC0) != 0x80) return {};
        code_point = (code_point << 6) | (byte & 0x3F);
    }
    if (code_point < smallest) return {};
    return {code_point, length, true};
}

// The event's text; SDL ends it with a zero byte, but a full buffer without one stops at its end.
std::string_view text_of(const SDL_TextInputEvent& text) {
    return {text.text, strnlen(text.text, sizeof text.text)};
}

void add_key(TranslatedEvent& result, std::string key) {
    result.key_slots[result.key_count++] = std::move(key);
}

TranslatedEvent translate_text(const SDL_TextInputEvent& text_event) {
    TranslatedEvent result;
    const std::string_view text = text_of(text_event);
    for (std::size_t at = 0; at < text.size();) {
        const Utf8Character character = decode_utf8(text.substr(at));
        at += character.length;
        if (!character.valid) continue;
        const int code = font::cp437_of(character.code_point);
        if (std::string key = keys::typed_character(code); !key.empty()) {
            add_key(result, std::move(key));
        }
    }
    return result;
}

// A key whose keycode is a character of the layout: it types through a text event.
bool is_character_key(SDL_Keycode sym) {
    return sym >= SDLK_SPACE && sym != SDLK_DELETE && (sym & SDLK_SCANCODE_MASK) == 0;
}

// A keypad key that may type (digits, period, operators), depending on Num Lock for some.
bool is_keypad_typing_key(SDL_Keycode sym) {
    return sym >= SDLK_KP_DIVIDE && sym <= SDLK_KP_PERIOD && sym != SDLK_KP_ENTER;
}

// Right Alt on a layout with AltGr types the layout's character (French AltGr+E gives €); on
// other layouts it is a second Alt and its text is the key's own character, in either case.
bool is_alt_gr_character(const SDL_Keysym& keysym, const SDL_TextInputEvent& text) {
    if ((keysym.mod & KMOD_RALT) == 0 || !is_character_key(keysym.sym)) return false;
    const std::string_view typed = text_of(text);
    if (typed.empty()) return true;
    const Utf8Character character = decode_utf8(typed);
    if (!character.valid || character.length != typed.size()) return true;
    const bool lower_letter = keysym.sym >= 'a' && keysym.sym <= 'z';
    const auto own = static_cast<char32_t>(keysym.sym);
    return character.code_point != own &&
           !(lower_letter && character.code_point == own - ('a' - 'A'));
}

// The extended code of a key that types nothing; 0 for a key the game has no code for. Keypad
// keys get here only when they type nothing, that is with Num Lock off.
int extended_code(SDL_Keycode sym) {
    if (sym >= SDLK_F1 && sym <= SDLK_F10) return keys::f1 + (sym - SDLK_F1);
    switch (sym) {
        case SDLK_UP:
        case SDLK_KP_8:
            return keys::up;
        case SDLK_DOWN:
        case SDLK_KP_2:
            return keys::down;
        case SDLK_LEFT:
        case SDLK_KP_4:
            return keys::left;
        case SDLK_RIGHT:
        case SDLK_KP_6:
            return keys::right;
        case SDLK_HOME:
        case SDLK_KP_7:
            return keys::home;
        case SDLK_END:
        case SDLK_KP_1:
            return keys::end;
        case SDLK_PAGEUP:
        case SDLK_KP_9:
            return keys::page_up;
        case SDLK_PAGEDOWN:
        case SDLK_KP_3:
            return keys::page_down;
        case SDLK_INSERT:
        case SDLK_KP_0:
            return keys::insert;
        case SDLK_DELETE:
        case SDLK_KP_PERIOD:
            return keys::del;
        case SDLK_KP_5:
            return keys::keypad_centre;
        case SDLK_F11:
            return keys::f11;
        case SDLK_F12:
            return keys::f12;
        default:
            return 0;
    }
}

// Keys with a control character; SDL sends no text for them.
int control_character(SDL_Keycode sym) {
    switch (sym) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return keys::enter;
        case SDLK_ESCAPE:
            return keys::escape;
        case SDLK_BACKSPACE:
            return keys::backspace;
        case SDLK_TAB:
            return keys::tab;
        default:
            return 0;
    }
}

// Auto-repeated presses are translated like fresh ones.
TranslatedEvent translate_key_down(const SDL_Keysym& keysym, const SDL_Event* next) {
    TranslatedEvent result;
    const bool alt = (keysym.mod & KMOD_ALT) != 0;
    const bool ctrl = (keysym.mod & KMOD_CTRL) != 0;
    const bool text_next = next != nullptr && next->type == SDL_TEXTINPUT;
    const bool enter = keysym.sym == SDLK_RETURN || keysym.sym == SDLK_KP_ENTER;
    if (alt && enter) {
        result.toggle_full_screen = true;
    } else if (alt && keysym.sym == SDLK_F4) {
        add_key(result, keys::extended(keys::close_request));
    } else if (is_character_key(keysym.sym) || (text_next && is_keypad_typing_key(keysym.sym))) {
        // The text carries the character, except for Ctrl or Alt combinations, which type none.
        if (text_next && !is_alt_gr_character(keysym, next->text))
            result.consumes_next = alt || ctrl;
    } else if (const int code = extended_code(keysym.sym); code != 0) {
        const int modified = keys::modified(code, ctrl, alt);
        if (modified != 0) add_key(result, keys::extended(modified));
    } else if (const int character = control_character(keysym.sym); character != 0) {
        if (!alt && !ctrl) add_key(result, keys::character(character));
    }
    return result;
}

}  // namespace

TranslatedEvent translate_event(const SDL_Event& event, const SDL_Event* next) {
    switch (event.type) {
        case SDL_KEYDOWN:
            return translate_key_down(event.key.keysym, next);
        case SDL_TEXTINPUT:
            return translate_text(event.text);
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                TranslatedEvent result;
                add_key(result, keys::extended(keys::close_request));
                return result;
            }
            return {};
        default:
            return {};
    }
}
