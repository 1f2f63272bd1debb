// The entry of a line read while it is edited: its code page 437 characters, the entry
// position, and what each key does to them; and the input item taken from a finished entry.
// Pure: no screen, no lock.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// What a key asks of the line read besides the change to the entry.
enum class LineEdit {
    go_on,     // input goes on (the entry may have changed, or the key was ignored)
    beep,      // Delete with nothing under the entry position
    finished,  // Enter or character 10: the entry is complete
};

class LineEditor {
public:
    // Applies one key string: characters 32-255 are inserted at the entry position, the
    // editing keys act, every other key is ignored. No limit on the entry's length.
    LineEdit apply(std::string_view key);

    const std::string& entry() const { return entry_; }
    // Where the next character goes: 0 before the first character, entry().size() at the end.
    std::size_t position() const { return position_; }

private:
    LineEdit apply_character(unsigned char code);
    LineEdit apply_extended(int code);
    void insert(std::string_view text);

    std::string entry_;
    std::size_t position_ = 0;
};

// The entry as one input item: leading blanks dropped; an entry starting with a double quote
// up to the next double quote (or its end), without the quotes; any other up to its first comma.
std::string first_input_item(std::string_view entry);
