// Feeds random terminal bytes to three key parsers: one gets each burst of bytes in a single
// read, one in the pieces the input chooses, one byte by byte; all three are told of the pauses
// (timeouts) at the same points. Checks that every key is a valid key string and that the three
// give the same keys: nothing is lost or invented where a read is cut.
//
// Input: pieces, each a header byte and its bytes:
//   header & 0x3f   how many bytes the piece holds (0-63)
//   header & 0x40   a pause follows the piece: the parsers' timeout() is called after it
// The pieces between two pauses form one burst. A final pause follows the last piece.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "screen/model/key_string.h"
#include "screen/text_terminal/terminal_keys.h"

namespace {

constexpr unsigned char length_bits = 0x3f;
constexpr unsigned char pause_bit = 0x40;

void check(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "terminal_keys_fuzzer: %s\n", what);
    std::abort();
}

// The extended codes of key_string.h that a terminal can give: all but the close request, which
// only a window has.
constexpr std::array terminal_codes{
    keys::up,        keys::down,      keys::left,          keys::right,
    keys::home,      keys::end,       keys::page_up,       keys::page_down,
    keys::insert,    keys::del,       keys::keypad_centre, keys::f1,
    keys::f1 + 1,    keys::f1 + 2,    keys::f1 + 3,        keys::f1 + 4,
    keys::f1 + 5,    keys::f1 + 6,    keys::f1 + 7,        keys::f1 + 8,
    keys::f1 + 9,    keys::f11,       keys::f12,           keys::ctrl_up,
    keys::ctrl_down, keys::ctrl_left, keys::ctrl_right,    keys::ctrl_del,
    keys::alt_up,    keys::alt_down,  keys::alt_left,      keys::alt_right,
    keys::alt_del,
};

bool valid_key(const std::string& key) {
    if (key.size() == 1) return true;
    return key.size() == 2 && key[0] == keys::extended_prefix &&
           std::ranges::find(terminal_codes, static_cast<unsigned char>(key[1])) !=
               terminal_codes.end();
}

// A parser and the keys it gave since the last pause.
struct Reader {
    TerminalKeyParser parser;
    std::vector<std::string> keys;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    Reader whole;       // one read per burst
    Reader pieces;      // one read per piece
    Reader byte_wise;   // one read per byte
    std::string burst;  // the bytes of the current burst, for `whole`
    for (;;) {
        const bool last = input.empty();
        const unsigned char header = last ? pause_bit : input.byte();
        const std::string_view piece = input.bytes(header & length_bits);
        burst += piece;
        pieces.parser.feed(piece, pieces.keys);
        for (const char byte : piece) byte_wise.parser.feed({&byte, 1}, byte_wise.keys);
        if ((header & pause_bit) == 0) continue;

        whole.parser.feed(burst, whole.keys);
        burst.clear();
        check(pieces.parser.pending() == whole.parser.pending() &&
                  byte_wise.parser.pending() == whole.parser.pending(),
              "the parsers disagree on whether bytes are held back");
        for (Reader* reader : {&whole, &pieces, &byte_wise}) {
            reader->parser.timeout(reader->keys);
            check(!reader->parser.pending(), "bytes are still held back after a pause");
        }
        check(std::ranges::all_of(whole.keys, valid_key), "a key string is not valid");
        check(pieces.keys == whole.keys, "cutting the reads into pieces changed the keys");
        check(byte_wise.keys == whole.keys, "reading byte by byte changed the keys");
        for (Reader* reader : {&whole, &pieces, &byte_wise}) reader->keys.clear();
        if (last) return 0;
    }
}
