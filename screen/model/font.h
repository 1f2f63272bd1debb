// The IBM PC code page 437 font, 8 x 14, and the Unicode character each code shows. Both
// tables are generated at build time from the EGA outline font (tools/make_font.cpp).
#pragma once

#include <array>
#include <cstdint>

namespace font {

inline constexpr int glyph_width = 8;
inline constexpr int glyph_height = 14;

// One byte per glyph row, top row first; bit 7 is the leftmost pixel.
extern const std::array<std::array<std::uint8_t, glyph_height>, 256> glyphs;

// Codes 1-31 and 127 are the PC's graphic symbols (U+263A for 1 ... U+2302 for 127); 0 is blank.
extern const std::array<char32_t, 256> unicode_of;

// The code page 437 code that shows a Unicode character, or -1 when the code page lacks it.
int cp437_of(char32_t character);

}  // namespace font
