// How terminal bytes become key strings. The parser reads one byte at a time, so a sequence cut
// between two reads simply continues in the next one. The sequences come from these terminals:
//
//   CSI A-D, SS3 A-D          arrows (cursor keys in normal or application mode)
//   CSI H/F, SS3 H/F          Home, End (xterm, st, kitty, alacritty)
//   CSI n ~                   1 Home, 2 Insert, 3 Delete, 4 End, 5 Page Up, 6 Page Down,
//                             7 Home, 8 End (rxvt), 11-15 F1-F5, 17-21 F6-F10, 23 F11, 24 F12
//   CSI 1;m X, CSI n;m ~      xterm's modifiers: m = 1 + (1 Shift, 2 Alt, 4 Ctrl, 8 Meta)
//   CSI n $, CSI n ^, CSI n @ rxvt's Shift, Ctrl and Ctrl+Shift variants of the CSI n ~ keys
//   CSI a-d, SS3 a-d          rxvt's Shift+arrows and Ctrl+arrows
//   SS3 P-S                   F1-F4
//   CSI [ A-E                 F1-F5 (Linux console)
//   CSI E, SS3 E, SS3 u       keypad 5 with Num Lock off (xterm, rxvt); CSI G on the Linux
//                             console
//   SS3 p-y, n, M, j-o, X     the keypad in application mode (rxvt, st): 0-9 as the cursor
//                             keys printed on them, Delete, Enter, and the operators
//   CSI P, CSI M, CSI 4 h, CSI 2 K, CSI K, CSI 2 J
//                             st with its keypad in normal mode: Delete, Ctrl+Delete, Insert,
//                             and the Shift variants of Delete, End and Home
//   CSI Z                     Shift+Tab
// Meta (Super) is ignored, as the window ignores it.

#include "screen/text_terminal/terminal_keys.h"

#include <algorithm>
#include <array>
#include <optional>

#include "screen/model/font.h"
#include "screen/model/key_string.h"

namespace {

constexpr unsigned char escape_byte = 0x1b;
constexpr unsigned char delete_byte = 0x7f;
// No key of the game has longer parameters; longer ones are still read to their end.
constexpr std::size_t max_parameter_bytes = 16;
constexpr int max_parameter_value = 9999;

struct Modifiers {
    bool alt = false;
    bool ctrl = false;
};

// The modifiers of xterm's parameter m = 1 + (1 Shift, 2 Alt, 4 Ctrl, 8 Meta); Shift and Meta
// change nothing.
Modifiers modifiers_of(int parameter, Modifiers prefix) {
    const int bits = parameter > 1 ? parameter - 1 : 0;
    return {prefix.alt || (bits & 2) != 0, prefix.ctrl || (bits & 4) != 0};
}

// The numbers of a parameter string: "" has none, "3;5" has 3 and 5, an empty field is 0.
struct Parameters {
    int count = 0;
    std::array<int, 2> values{};
    int first_or(int fallback) const { return count >= 1 && values[0] != 0 ? values[0] : fallback; }
    int modifier() const { return count >= 2 ? values[1] : 1; }
};

// Nothing for a private marker (?, <, =, >), a sub-parameter (:) or more than two fields: no key
// of the game is sent with them.
std::optional<Parameters> parse_parameters(const std::string& text) {
    Parameters parsed;
    if (text.empty()) return parsed;
    parsed.count = 1;
    for (const char byte : text) {
        if (byte == ';') {
            if (parsed.count == static_cast<int>(parsed.values.size())) return std::nullopt;
            ++parsed.count;
        } else if (byte >= '0' && byte <= '9') {
            int& value = parsed.values[parsed.count - 1];
            value = std::min(value * 10 + (byte - '0'), max_parameter_value);
        } else {
            return std::nullopt;
        }
    }
    return parsed;
}

void add_extended(std::vector<std::string>& keys_out, int code, Modifiers modifiers) {
    const int modified = keys::modified(code, modifiers.ctrl, modifiers.alt);
    if (modified != 0) keys_out.push_back(keys::extended(modified));
}

// A key that types a character types nothing with Ctrl or Alt.
void add_character(std::vector<std::string>& keys_out, int code, Modifiers modifiers) {
    if (!modifiers.alt && !modifiers.ctrl) keys_out.push_back(keys::character(code));
}

// The code of a cursor or function key named by its final letter (CSI or SS3); 0 for none.
int code_of_letter(unsigned char final) {
    switch (final) {
        case 'A':
            return keys::up;
        case 'B':
            return keys::down;
        case 'C':
            return keys::right;
        case 'D':
            return keys::left;
        case 'E':
            return keys::keypad_centre;
        case 'F':
            return keys::end;
        case 'H':
            return keys::home;
        case 'P':
        case 'Q':
        case 'R':
        case 'S':
            return keys::f1 + (final - 'P');
        default:
            return 0;
    }
}

// The code of rxvt's lower-case arrows (Shift with CSI, Ctrl with SS3); 0 for none.
int code_of_rxvt_arrow(unsigned char final) {
    switch (final) {
        case 'a':
            return keys::up;
        case 'b':
            return keys::down;
        case 'c':
            return keys::right;
        case 'd':
            return keys::left;
        default:
            return 0;
    }
}

// The code of the key numbered n in CSI n ~; 0 for none.
int code_of_number(int number) {
    if (number >= 11 && number <= 15) return keys::f1 + (number - 11);
    if (number >= 17 && number <= 21) return keys::f1 + 5 + (number - 17);
    switch (number) {
        case 1:
        case 7:
            return keys::home;
        case 2:
            return keys::insert;
        case 3:
            return keys::del;
        case 4:
        case 8:
            return keys::end;
        case 5:
            return keys::page_up;
        case 6:
            return keys::page_down;
        case 23:
            return keys::f11;
        case 24:
            return keys::f12;
        default:
            return 0;
    }
}

void add_csi_key(std::vector<std::string>& keys_out, const Parameters& parameters,
                 unsigned char final, Modifiers prefix) {
    const Modifiers modifiers = modifiers_of(parameters.modifier(), prefix);
    const bool bare = parameters.count == 0;
    const int number = parameters.first_or(1);
    switch (final) {
        case '~':
        case '$':
        case '^':
        case '@':
            if (bare) return;
            add_extended(keys_out, code_of_number(number),
                         final == '^' || final == '@' ? Modifiers{modifiers.alt, true} : modifiers);
            return;
        case 'P':
            if (bare)
                add_extended(keys_out, keys::del, prefix);  // st
            else if (number == 1)
                add_extended(keys_out, code_of_letter(final), modifiers);
            return;
        case 'M':
            if (bare) add_extended(keys_out, keys::del, {prefix.alt, true});  // st
            return;
        case 'K':  // st's Shift+End and Shift+Delete
            if (bare)
                add_extended(keys_out, keys::end, prefix);
            else if (number == 2)
                add_extended(keys_out, keys::del, prefix);
            return;
        case 'J':  // st's Shift+Home
            if (number == 2) add_extended(keys_out, keys::home, prefix);
            return;
        case 'h':  // st's Insert
            if (number == 4) add_extended(keys_out, keys::insert, prefix);
            return;
        case 'G':  // the Linux console's keypad 5
            if (bare) add_extended(keys_out, keys::keypad_centre, prefix);
            return;
        case 'Z':
            if (bare) add_character(keys_out, keys::tab, prefix);
            return;
        default:
            break;
    }
    if (number != 1) return;
    if (const int code = code_of_letter(final); code != 0) {
        add_extended(keys_out, code, modifiers);
    } else if (const int arrow = code_of_rxvt_arrow(final); arrow != 0 && bare) {
        add_extended(keys_out, arrow, prefix);
    }
}

// The keypad in application mode: the cursor keys printed on 0-9 and the period, Enter, and
// the operators, which type their characters. 0 for a byte that is no keypad key.
int code_of_keypad(unsigned char final) {
    switch (final) {
        case 'p':
            return keys::insert;
        case 'q':
            return keys::end;
        case 'r':
            return keys::down;
        case 's':
            return keys::page_down;
        case 't':
            return keys::left;
        case 'u':
            return keys::keypad_centre;
        case 'v':
            return keys::right;
        case 'w':
            return keys::home;
        case 'x':
            return keys::up;
        case 'y':
            return keys::page_up;
        case 'n':
            return keys::del;
        default:
            return 0;
    }
}

int character_of_keypad(unsigned char final) {
    switch (final) {
        case 'M':
            return keys::enter;
        case 'j':
            return '*';
        case 'k':
            return '+';
        case 'l':
            return ',';
        case 'm':
            return '-';
        case 'o':
            return '/';
        case 'X':
            return '=';
        default:
            return 0;
    }
}

void add_ss3_key(std::vector<std::string>& keys_out, const Parameters& parameters,
                 unsigned char final, Modifiers prefix) {
    // Old terminals put only the modifier after SS3 (SS3 5 A); newer ones 1;m.
    const int modifier = parameters.count >= 1 ? parameters.values[parameters.count - 1] : 1;
    const Modifiers modifiers = modifiers_of(modifier, prefix);
    if (const int code = code_of_letter(final); code != 0) {
        add_extended(keys_out, code, modifiers);
    } else if (const int arrow = code_of_rxvt_arrow(final); arrow != 0) {
        add_extended(keys_out, arrow, {modifiers.alt, true});
    } else if (const int keypad = code_of_keypad(final); keypad != 0) {
        add_extended(keys_out, keypad, modifiers);
    } else if (const int character = character_of_keypad(final); character != 0) {
        add_character(keys_out, character, modifiers);
    }
}

// A byte below 0x80 outside any sequence; with an ESC before it (Alt) it gives nothing.
void add_ascii(std::vector<std::string>& keys_out, unsigned char byte) {
    switch (byte) {
        case '\r':
        case '\n':
            keys_out.push_back(keys::character(keys::enter));
            return;
        case delete_byte:
        case '\b':
            keys_out.push_back(keys::character(keys::backspace));
            return;
        case '\t':
            keys_out.push_back(keys::character(keys::tab));
            return;
        default:
            if (byte < 0x20) return;  // Ctrl+letter types nothing in the game
            if (const int code = font::cp437_of(byte); code >= 0) {
                keys_out.push_back(keys::character(code));
            }
            return;
    }
}

bool is_parameter_byte(unsigned char byte) {
    return byte >= 0x30 && byte <= 0x3f;
}
bool is_intermediate_byte(unsigned char byte) {
    return byte >= 0x20 && byte <= 0x2f;
}
bool is_final_byte(unsigned char byte) {
    return byte >= 0x40 && byte <= 0x7e;
}

}  // namespace

void TerminalKeyParser::feed(std::string_view bytes, std::vector<std::string>& keys_out) {
    for (const char byte : bytes) read_byte(static_cast<unsigned char>(byte), keys_out);
}

void TerminalKeyParser::timeout(std::vector<std::string>& keys_out) {
    if (state_ == State::escape && !alt_) keys_out.push_back(keys::character(keys::escape));
    reset();
}

void TerminalKeyParser::reset() {
    state_ = State::ground;
    alt_ = false;
    parameters_.clear();
    parameters_overflowed_ = false;
    intermediates_ = false;
    continuation_bytes_ = 0;
}

void TerminalKeyParser::read_byte(unsigned char byte, std::vector<std::string>& keys_out) {
    switch (state_) {
        case State::ground:
            read_ground(byte, keys_out);
            break;
        case State::escape:
            read_escape(byte);
            break;
        case State::csi:
            read_csi(byte, keys_out);
            break;
        case State::linux_function: {
            // CSI [ is complete with one more final byte: A-E are F1-F5, any other is dropped.
            const Modifiers prefix{alt_, false};
            reset();
            if (byte >= 'A' && byte <= 'E') {
                add_extended(keys_out, keys::f1 + (byte - 'A'), prefix);
            } else if (!is_final_byte(byte)) {
                read_byte(byte, keys_out);
            }
            break;
        }
        case State::ss3:
            read_ss3(byte, keys_out);
            break;
        case State::utf8:
            read_utf8(byte, keys_out);
            break;
    }
}

void TerminalKeyParser::read_ground(unsigned char byte, std::vector<std::string>& keys_out) {
    if (byte == escape_byte) {
        state_ = State::escape;
    } else if (byte >= 0x80) {
        start_utf8(byte);
    } else {
        add_ascii(keys_out, byte);
    }
}

void TerminalKeyParser::read_escape(unsigned char byte) {
    if (byte == '[') {
        state_ = State::csi;
    } else if (byte == 'O') {
        state_ = State::ss3;
    } else if (byte == escape_byte) {
        alt_ = true;  // rxvt's Alt: ESC before the key's own sequence
    } else if (byte >= 0x80) {
        alt_ = true;  // Alt with a character: read the character whole, then drop it
        start_utf8(byte);
    } else {
        reset();  // Alt with a character or a control key: nothing, as in the window
    }
}

void TerminalKeyParser::read_csi(unsigned char byte, std::vector<std::string>& keys_out) {
    const bool first = parameters_.empty() && !parameters_overflowed_ && !intermediates_;
    if (byte == '[' && first) {
        state_ = State::linux_function;
    } else if (is_parameter_byte(byte) && !intermediates_) {
        if (parameters_.size() < max_parameter_bytes) {
            parameters_.push_back(static_cast<char>(byte));
        } else {
            parameters_overflowed_ = true;
        }
    } else if (is_intermediate_byte(byte) || is_parameter_byte(byte)) {
        // rxvt ends its Shift variants with '$', which the standard counts as an intermediate.
        if (byte == '$' && !first && !intermediates_) {
            read_csi_final(byte, keys_out);
        } else {
            intermediates_ = true;
        }
    } else if (is_final_byte(byte)) {
        read_csi_final(byte, keys_out);
    } else {
        reset();
        read_byte(byte, keys_out);
    }
}

void TerminalKeyParser::read_csi_final(unsigned char final, std::vector<std::string>& keys_out) {
    const bool readable = !parameters_overflowed_ && !intermediates_;
    const auto parameters = parse_parameters(parameters_);
    const Modifiers prefix{alt_, false};
    reset();
    if (readable && parameters) add_csi_key(keys_out, *parameters, final, prefix);
}

void TerminalKeyParser::read_ss3(unsigned char byte, std::vector<std::string>& keys_out) {
    if (is_parameter_byte(byte)) {
        if (parameters_.size() < max_parameter_bytes) {
            parameters_.push_back(static_cast<char>(byte));
        } else {
            parameters_overflowed_ = true;
        }
    } else if (is_final_byte(byte)) {
        const bool readable = !parameters_overflowed_;
        const auto parameters = parse_parameters(parameters_);
        const Modifiers prefix{alt_, false};
        reset();
        if (readable && parameters) add_ss3_key(keys_out, *parameters, byte, prefix);
    } else {
        reset();
        read_byte(byte, keys_out);
    }
}

void TerminalKeyParser::start_utf8(unsigned char lead) {
    if ((lead & 0xe0) == 0xc0) {
        continuation_bytes_ = 1;
        code_point_ = lead & 0x1f;
        smallest_ = 0x80;
    } else if ((lead & 0xf0) == 0xe0) {
        continuation_bytes_ = 2;
        code_point_ = lead & 0x0f;
        smallest_ = 0x800;
    } else if ((lead & 0xf8) == 0xf0) {
        continuation_bytes_ = 3;
        code_point_ = lead & 0x07;
        smallest_ = 0x10000;
    } else {
        reset();  // a continuation byte or an invalid lead byte: dropped
        return;
    }
    state_ = State::utf8;
}

void TerminalKeyParser::read_utf8(unsigned char byte, std::vector<std::string>& keys_out) {
    if ((byte & 0xc0) != 0x80) {
        reset();  // the character was cut short: dropped, and this byte read afresh
        read_byte(byte, keys_out);
        return;
    }
    code_point_ = (code_point_ << 6) | (byte & 0x3f);
    if (--continuation_bytes_ > 0) return;
    const char32_t code_point = code_point_;
    const bool valid = code_point >= smallest_ && code_point <= 0x10ffff &&
                       !(code_point >= 0xd800 && code_point <= 0xdfff);
    const bool alt = alt_;
    reset();
    if (!valid || alt) return;
    if (std::string key = keys::typed_character(font::cp437_of(code_point)); !key.empty()) {
        keys_out.push_back(std::move(key));
    }
}
