// The code page 437 code of a Unicode character, looked up in a table sorted by character
// that is built once from font::unicode_of.

#include <algorithm>
#include <array>
#include <utility>

#include "screen/model/font.h"

namespace font {

namespace {

using code_of_character = std::pair<char32_t, int>;

// Codes 1-255 ordered by character; code 0 is left out so that U+0000 maps to no code.
std::array<code_of_character, 255> sorted_codes() {
    std::array<code_of_character, 255> codes{};
    for (int code = 1; code < 256; ++code) codes[code - 1] = {unicode_of[code], code};
    std::sort(codes.begin(), codes.end());
    return codes;
}

}  // namespace

int cp437_of(char32_t character) {
    static const std::array<code_of_character, 255> codes = sorted_codes();
    const auto found = std::lower_bound(
        codes.begin(), codes.end(), character,
        [](const code_of_character& entry, char32_t wanted) { return entry.first < wanted; });
    return found != codes.end() && found->first == character ? found->second : -1;
}

}  // namespace font
