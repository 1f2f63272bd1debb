/*
 * Turns key strings into edits of the entry: apply sorts a key into a plain character or an
 * extended code, apply_character and apply_extended change entry_ and position_ and tell the line
 * read to go on, beep or finish, and insert is the one path that adds text. first_input_item works
 * apart from the editor, on a finished entry.
 */
#include "screen/model/line_editor.h"

#include "screen/model/key_string.h"

namespace {

constexpr int first_inserted_code = 32;
constexpr std::size_t tab_width = 8;
constexpr std::size_t row_length = 80;  // Up and Down move by one screen row of characters

}  // namespace

LineEdit LineEditor::apply(std::string_view key) {
    // A one-byte key is always a character, 255 included; a two-byte key counts only after the 255
    // prefix, and any other pair leaves the entry unchanged.
    if (key.size() == 1) return apply_character(static_cast<unsigned char>(key[0]));
    if (key.size() == 2 && key[0] == keys::extended_prefix) {
        return apply_extended(static_cast<unsigned char>(key[1]));
    }
    return LineEdit::go_on;
}

LineEdit LineEditor::apply_character(unsigned char code) {
    if (code >= first_inserted_code) {
        insert(std::string(1, static_cast<char>(code)));
        return LineEdit::go_on;
    }
    switch (code) {
        case keys::enter:
        case keys::line_feed:
            return LineEdit::finished;
        case keys::backspace:
            // Removes the character before the position; at position 0 nothing changes and, unlike
            // Delete at the end, no beep comes.
            if (position_ > 0) entry_.erase(--position_, 1);
            break;
        case keys::tab:
            // Pads with blanks to the next multiple of 8: at position 10 it inserts 6 blanks and
            // reaches 16; at position 16 it inserts a full 8, never none.
            insert(std::string(tab_width - position_ % tab_width, ' '));
            break;
        case keys::escape:
            entry_.clear();
            position_ = 0;
            break;
        default:
            break;
    }
    return LineEdit::go_on;
}

LineEdit LineEditor::apply_extended(int code) {
    switch (code) {
        case keys::del:
            if (position_ == entry_.size()) return LineEdit::beep;
            entry_.erase(position_, 1);
            break;
        case keys::left:
            if (position_ > 0) --position_;
            break;
        case keys::right:
            if (position_ < entry_.size()) ++position_;
            break;
        case keys::home:
            position_ = 0;
            break;
        case keys::end:
            position_ = entry_.size();
            break;
        case keys::up:
            if (position_ >= row_length) position_ -= row_length;
            break;
        case keys::down:
            // position_ never exceeds the entry's size, so the difference cannot wrap: Down from 5
            // in an entry of 90 moves to 85, while in an entry of 84 it stays, since only 79
            // characters follow.
            if (entry_.size() - position_ >= row_length) position_ += row_length;
            break;
        default:
            break;
    }
    return LineEdit::go_on;
}

void LineEditor::insert(std::string_view text) {
    entry_.insert(position_, text);
    position_ += text.size();
}

std::string first_input_item(std::string_view entry) {
    const std::size_t first = entry.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    entry.remove_prefix(first);
    // A quoted item runs to the next quote or, when find gives npos, to the end: "ab, c gives ab,
    // c. An unquoted item keeps blanks before its comma, so 12 ,3 gives "12 ".
    if (entry.front() == '"') {
        entry.remove_prefix(1);
        return std::string(entry.substr(0, entry.find('"')));
    }
    return std::string(entry.substr(0, entry.find(',')));
}
