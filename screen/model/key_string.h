// Key strings: one code page 437 character for a key that types one, or the character 255
// followed by the key's extended code for a key that does not.
#pragma once

#include <string>

namespace keys {

inline constexpr char extended_prefix = '\xff';

inline constexpr int escape = 27;
inline constexpr int enter = 13;
inline constexpr int line_feed = 10;
inline constexpr int backspace = 8;
inline constexpr int tab = 9;
inline constexpr int space = 32;

// Extended codes.
inline constexpr int up = 72;
inline constexpr int down = 80;
inline constexpr int left = 75;
inline constexpr int right = 77;
inline constexpr int home = 71;
inline constexpr int end = 79;
inline constexpr int page_up = 73;
inline constexpr int page_down = 81;
inline constexpr int insert = 82;
inline constexpr int del = 83;
inline constexpr int keypad_centre = 76;
inline constexpr int f1 = 59;  // F1 to F10 are 59 to 68
inline constexpr int f11 = 133;
inline constexpr int f12 = 134;
inline constexpr int close_request = 107;
inline constexpr int ctrl_up = 141;
inline constexpr int ctrl_down = 145;
inline constexpr int ctrl_left = 115;
inline constexpr int ctrl_right = 116;
inline constexpr int ctrl_del = 147;
inline constexpr int alt_up = 152;
inline constexpr int alt_down = 160;
inline constexpr int alt_left = 155;
inline constexpr int alt_right = 157;
inline constexpr int alt_del = 163;

// The extended code of a key held with Alt, or else with Ctrl; 0 where the combination has none.
constexpr int modified(int code, bool ctrl, bool alt) {
    if (!ctrl && !alt) return code;
    switch (code) {
        case up:
            return alt ? alt_up : ctrl_up;
        case down:
            return alt ? alt_down : ctrl_down;
        case left:
            return alt ? alt_left : ctrl_left;
        case right:
            return alt ? alt_right : ctrl_right;
        case del:
            return alt ? alt_del : ctrl_del;
        default:
            return 0;
    }
}

inline std::string character(int code) {
    return std::string(1, static_cast<char>(code));
}
inline std::string extended(int code) {
    return std::string{extended_prefix, static_cast<char>(code)};
}

// The key of a character typed as text, given its code page 437 code; "" for the PC's symbols
// 1 to 31, whose codes would read as keys (a typed ← is 27, Escape's code) and which no prompt
// takes anyway.
inline std::string typed_character(int code) {
    return code >= space ? character(code) : std::string();
}

}  // namespace keys
