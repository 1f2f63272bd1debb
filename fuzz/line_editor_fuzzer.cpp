// Applies random keys to the line editor and to a reference model of the line read written
// straight from its rules, and checks that both agree: on the answer (go on, beep, finished), the
// entry position and the entry's length after every key, on the entry itself after every key or
// run of the same key, and on the input item of a finished entry.
//
// Input: keys, each read from a byte:
//   255 c      the extended key c (any code, those the editor ignores included)
//   254 c      the character c (so that 254 and 255 can be typed too)
//   253 n k    the key k (read as a single key) n * 8 times in a row: long entries
//   252 n ...  a key string of n % 4 raw bytes: empty, or shaped like no key
//   any other  that character
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/fuzz_input.h"
#include "screen/model/key_string.h"
#include "screen/model/line_editor.h"

namespace {

constexpr unsigned char extended_marker = 255;
constexpr unsigned char character_marker = 254;
constexpr unsigned char repeat_marker = 253;
constexpr unsigned char raw_marker = 252;
constexpr int repeat_step = 8;
// Bounds the work per input: the model copies the entry on some keys.
constexpr int max_keys = 20'000;

void check(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "line_editor_fuzzer: %s\n", what);
    std::abort();
}

// The line read's rules, kept as the text before the entry position and the text after it:
// - a character 32-255 goes in at the position; Backspace takes away the one before it;
//   Delete the one under it, or beeps when there is none;
// - Left, Right, Home and End move within the entry; Up and Down move by 80 characters when
//   the entry has that many before or after the position;
// - Tab types spaces up to the next multiple of 8; Escape erases the whole entry;
// - Enter (13) or character 10 finishes the entry; every other key changes nothing.
class ReferenceLine {
public:
    LineEdit apply(std::string_view key) {
        if (key.size() == 1) return character(static_cast<unsigned char>(key[0]));
        if (key.size() == 2 && key[0] == keys::extended_prefix) {
            return extended(static_cast<unsigned char>(key[1]));
        }
        return LineEdit::go_on;
    }

    std::string entry() const { return before_ + after_; }
    std::size_t size() const { return before_.size() + after_.size(); }
    std::size_t position() const { return before_.size(); }

private:
    LineEdit character(unsigned char code) {
        if (code >= 32) {
            before_ += static_cast<char>(code);
        } else if (code == 13 || code == 10) {
            return LineEdit::finished;
        } else if (code == 8) {
            if (!before_.empty()) before_.pop_back();
        } else if (code == 9) {
            do before_ += ' ';
            while (before_.size() % 8 != 0);
        } else if (code == 27) {
            before_.clear();
            after_.clear();
        }
        return LineEdit::go_on;
    }

    LineEdit extended(int code) {
        if (code == keys::del) {
            if (after_.empty()) return LineEdit::beep;
            after_.erase(0, 1);
        } else if (code == keys::left) {
            move_left(before_.empty() ? 0 : 1);
        } else if (code == keys::right) {
            move_right(after_.empty() ? 0 : 1);
        } else if (code == keys::home) {
            move_left(before_.size());
        } else if (code == keys::end) {
            move_right(after_.size());
        } else if (code == keys::up) {
            if (before_.size() >= 80) move_left(80);
        } else if (code == keys::down) {
            if (after_.size() >= 80) move_right(80);
        }
        return LineEdit::go_on;
    }

    void move_left(std::size_t count) {
        after_.insert(0, before_, before_.size() - count, count);
        before_.resize(before_.size() - count);
    }
    void move_right(std::size_t count) {
        before_.append(after_, 0, count);
        after_.erase(0, count);
    }

    std::string before_;
    std::string after_;
};

// The input item: leading spaces dropped; after a leading double quote, up to the next one (or
// the end); otherwise up to the first comma (or the end).
std::string reference_item(const std::string& entry) {
    std::size_t at = 0;
    while (at < entry.size() && entry[at] == ' ') ++at;
    std::string item;
    if (at < entry.size() && entry[at] == '"') {
        for (++at; at < entry.size() && entry[at] != '"'; ++at) item += entry[at];
    } else {
        for (; at < entry.size() && entry[at] != ','; ++at) item += entry[at];
    }
    return item;
}

// One key whose first byte is already read.
std::string read_key(unsigned char first, FuzzInput& input) {
    switch (first) {
        case extended_marker:
            return keys::extended(input.byte());
        case character_marker:
            return keys::character(input.byte());
        case raw_marker:
            return std::string(input.bytes(input.byte() % 4));
        default:
            return keys::character(first);
    }
}

struct RepeatedKey {
    std::string key;
    int count;
};

RepeatedKey read_repeated_key(FuzzInput& input) {
    const unsigned char first = input.byte();
    if (first != repeat_marker) return {read_key(first, input), 1};
    const int count = input.byte() * repeat_step;
    return {read_key(input.byte(), input), count};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    LineEditor editor;
    ReferenceLine reference;
    int keys_applied = 0;
    while (!input.empty() && keys_applied < max_keys) {
        const RepeatedKey next = read_repeated_key(input);
        bool finished = false;
        for (int i = 0; i < next.count && keys_applied < max_keys; ++i, ++keys_applied) {
            const LineEdit edit = editor.apply(next.key);
            check(edit == reference.apply(next.key), "the editor and the model answer differently");
            check(editor.position() <= editor.entry().size(), "the position is past the entry");
            check(editor.position() == reference.position(), "the position differs from the model");
            check(editor.entry().size() == reference.size(), "the entry's length differs");
            finished = edit == LineEdit::finished;
        }
        const std::string expected = reference.entry();
        check(editor.entry() == expected, "the entry differs from the model");
        // A finishing key leaves the entry as it is, so one look per run of keys is enough.
        if (finished) {
            check(first_input_item(editor.entry()) == reference_item(expected),
                  "the input item differs from the model");
        }
    }
    return 0;
}
