// Turns the bytes a terminal sends for key presses into the game's key strings (key_string.h),
// the same ones the window gives. Pure and incremental: bytes may arrive cut anywhere.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Reads the dialects of xterm, rxvt-unicode, st, kitty, alacritty, the Linux console, screen
// and tmux, with their cursor keys and keypad in normal or application mode.
//
// - Enter is CR; LF (alacritty's keypad Enter, or Ctrl+J) is Enter too. Backspace is 127 or 8
//   and gives 8. Delete never gives 127. Other control characters (Ctrl+letter) give nothing.
// - Shift leaves a key's code as it is; Ctrl and Alt give their own codes for the arrows and
//   Delete and nothing for other keys (Alt wins when both are held), as in the window.
// - ESC followed by a key is that key with Alt: an Alt code for the arrows and Delete, nothing
//   for a character (the game ignores Alt+letter) and nothing for a second ESC.
// - A lone ESC becomes Escape only when the caller reports, through timeout(), that no byte has
//   followed it for a while; the caller decides how long (a few tens of milliseconds).
// - UTF-8 characters give their code page 437 code; characters the code page lacks, and
//   malformed UTF-8, give nothing.
// - An escape sequence the game has no key for is dropped whole: CSI up to its final byte, SS3
//   with its final byte. A sequence cut off by a byte that cannot belong to it is dropped, and
//   that byte is read afresh.
class TerminalKeyParser {
public:
    // Reads the bytes and appends the keys they complete to keys_out, oldest first.
    void feed(std::string_view bytes, std::vector<std::string>& keys_out);
    // No byte came for a while: finishes what is pending (a lone ESC becomes Escape, anything
    // else incomplete is dropped).
    void timeout(std::vector<std::string>& keys_out);
    // True while bytes are held back waiting for the rest of a sequence or character.
    bool pending() const { return state_ != State::ground; }

private:
    enum class State { ground, escape, csi, linux_function, ss3, utf8 };

    void read_byte(unsigned char byte, std::vector<std::string>& keys_out);
    void read_ground(unsigned char byte, std::vector<std::string>& keys_out);
    void read_escape(unsigned char byte);
    void read_csi(unsigned char byte, std::vector<std::string>& keys_out);
    void read_csi_final(unsigned char final, std::vector<std::string>& keys_out);
    void read_ss3(unsigned char byte, std::vector<std::string>& keys_out);
    void read_utf8(unsigned char byte, std::vector<std::string>& keys_out);
    void start_utf8(unsigned char lead);
    void reset();

    State state_ = State::ground;
    bool alt_ = false;        // the sequence came after an ESC prefix
    std::string parameters_;  // CSI or SS3 parameter bytes read so far (bounded)
    bool parameters_overflowed_ = false;
    bool intermediates_ = false;  // the CSI has intermediate bytes: no key of the game has them
    char32_t code_point_ = 0;     // UTF-8 character being read
    int continuation_bytes_ = 0;  // still expected
    char32_t smallest_ = 0;       // the smallest code point of this length: below is overlong
};
