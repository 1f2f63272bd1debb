// make_font <font.ttf> <output.cpp>: renders the 256 code page 437 glyphs of an outline font
// drawn on a pixel grid into 8 x 14 cells and writes them, with each code's Unicode character,
// as the C++ source of the tables declared in screen/model/font.h. Prints nothing on success; on
// any failure prints why, exits non-zero and leaves no output file.

#include <ft2build.h>
#include FT_FREETYPE_H
#include <iconv.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <stdexcept>
#include <string>

namespace {

constexpr int cell_width = 8;
constexpr int cell_height = 14;
// Rows of the cell above the baseline; the remaining three hold descenders.
constexpr int baseline_row = 11;
// The font's outlines lie on a grid of units_per_EM / 16 units, so at 16 pixels per em each
// grid square is exactly one screen pixel.
constexpr int pixels_per_em = 16;
constexpr int full_block_code = 219;

using glyph_rows = std::array<std::uint8_t, cell_height>;

struct failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string hex_code_point(char32_t character) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(character));
    return text;
}

// The graphic symbols the PC shows for the control codes 1-31 and for 127.
constexpr std::array<char32_t, 32> graphic_symbols = {
    0x263A,  // 1 white smiling face
    0x263B,  // 2 black smiling face
    0x2665,  // 3 black heart suit
    0x2666,  // 4 black diamond suit
    0x2663,  // 5 black club suit
    0x2660,  // 6 black spade suit
    0x2022,  // 7 bullet
    0x25D8,  // 8 inverse bullet
    0x25CB,  // 9 white circle
    0x25D9,  // 10 inverse white circle
    0x2642,  // 11 male sign
    0x2640,  // 12 female sign
    0x266A,  // 13 eighth note
    0x266B,  // 14 beamed eighth notes
    0x263C,  // 15 white sun with rays
    0x25BA,  // 16 black right-pointing pointer
    0x25C4,  // 17 black left-pointing pointer
    0x2195,  // 18 up down arrow
    0x203C,  // 19 double exclamation mark
    0x00B6,  // 20 pilcrow sign
    0x00A7,  // 21 section sign
    0x25AC,  // 22 black rectangle
    0x21A8,  // 23 up down arrow with base
    0x2191,  // 24 upwards arrow
    0x2193,  // 25 downwards arrow
    0x2192,  // 26 rightwards arrow
    0x2190,  // 27 leftwards arrow
    0x221F,  // 28 right angle
    0x2194,  // 29 left right arrow
    0x25B2,  // 30 black up-pointing triangle
    0x25BC,  // 31 black down-pointing triangle
    0x2302,  // 127 house
};

// Codes 128-255 through the C library's own CP437 table.
void add_upper_half(std::array<char32_t, 256>& unicode_of) {
    iconv_t converter = iconv_open("UTF-32LE", "CP437");
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        throw failure("iconv cannot convert from CP437: " + std::string(std::strerror(errno)));
    }
    for (int code = 128; code < 256; ++code) {
        char in_byte = static_cast<char>(code);
        unsigned char out_bytes[8] = {};
        char* in = &in_byte;
        std::size_t in_left = 1;
        char* out = reinterpret_cast<char*>(out_bytes);
        std::size_t out_left = sizeof out_bytes;
        const std::size_t converted = iconv(converter, &in, &in_left, &out, &out_left);
        if (converted == static_cast<std::size_t>(-1) || in_left != 0 ||
            sizeof out_bytes - out_left != 4) {
            iconv_close(converter);
            throw failure("iconv gives no single character for CP437 code " + std::to_string(code));
        }
        unicode_of[code] =
            static_cast<char32_t>(out_bytes[0]) | static_cast<char32_t>(out_bytes[1]) << 8 |
            static_cast<char32_t>(out_bytes[2]) << 16 | static_cast<char32_t>(out_bytes[3]) << 24;
    }
    iconv_close(converter);
}

std::array<char32_t, 256> code_page_unicode() {
    std::array<char32_t, 256> unicode_of{};
    for (int code = 1; code < 32; ++code) unicode_of[code] = graphic_symbols[code - 1];
    for (int code = 32; code < 127; ++code) unicode_of[code] = static_cast<char32_t>(code);
    unicode_of[127] = graphic_symbols[31];
    add_upper_half(unicode_of);
    return unicode_of;
}

class font_face {
public:
    explicit font_face(const char* path) {
        if (const FT_Error error = FT_Init_FreeType(&library_)) {
            throw failure("cannot start FreeType (error " + std::to_string(error) + ")");
        }
        if (const FT_Error error = FT_New_Face(library_, path, 0, &face_)) {
            FT_Done_FreeType(library_);
            throw failure(std::string("cannot open font ") + path + " (FreeType error " +
                          std::to_string(error) + ")");
        }
        if (const FT_Error error = FT_Set_Pixel_Sizes(face_, 0, pixels_per_em)) {
            FT_Done_Face(face_);
            FT_Done_FreeType(library_);
            throw failure("cannot set 16 pixels per em (FreeType error " + std::to_string(error) +
                          ")");
        }
    }
    font_face(const font_face&) = delete;
    font_face& operator=(const font_face&) = delete;
    ~font_face() {
        FT_Done_Face(face_);
        FT_Done_FreeType(library_);
    }

    // The glyph of a character placed in the cell; fails when the font lacks it, when it
    // has grey pixels or when it reaches outside the cell.
    glyph_rows render(int code, char32_t character) const {
        const std::string what =
            "code " + std::to_string(code) + " (" + hex_code_point(character) + ")";
        const FT_UInt index = FT_Get_Char_Index(face_, character);
        if (index == 0) throw failure("the font has no glyph for " + what);
        // Without hinting the grid outlines scale to whole pixels exactly.
        if (const FT_Error error = FT_Load_Glyph(face_, index, FT_LOAD_NO_HINTING)) {
            throw failure("cannot load the glyph for " + what + " (FreeType error " +
                          std::to_string(error) + ")");
        }
        if (const FT_Error error = FT_Render_Glyph(face_->glyph, FT_RENDER_MODE_NORMAL)) {
            throw failure("cannot render the glyph for " + what + " (FreeType error " +
                          std::to_string(error) + ")");
        }
        const FT_GlyphSlot slot = face_->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        glyph_rows rows{};
        if (bitmap.rows == 0 || bitmap.width == 0) return rows;
        if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) {
            throw failure("the glyph for " + what + " did not render as a grey map");
        }
        const int left = slot->bitmap_left;
        const int top = baseline_row - slot->bitmap_top;
        const int width = static_cast<int>(bitmap.width);
        const int height = static_cast<int>(bitmap.rows);
        if (left < 0 || left + width > cell_width || top < 0 || top + height > cell_height) {
            throw failure("the glyph for " + what + " (" + std::to_string(width) + " x " +
                          std::to_string(height) + " at column " + std::to_string(left) + ", row " +
                          std::to_string(top) + ") does not fit the 8 x 14 cell");
        }
        for (int y = 0; y < height; ++y) {
            const unsigned char* line = bitmap.buffer + y * bitmap.pitch;
            for (int x = 0; x < width; ++x) {
                const int level = line[x];
                if (level != 0 && level != bitmap.num_grays - 1) {
                    throw failure("the glyph for " + what + " has a grey pixel (level " +
                                  std::to_string(level) + ") at column " +
                                  std::to_string(left + x) + ", row " + std::to_string(top + y) +
                                  ": the font is not drawn on a 16 pixels per em grid");
                }
                if (level != 0) rows[top + y] |= static_cast<std::uint8_t>(0x80u >> (left + x));
            }
        }
        return rows;
    }

private:
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
};

std::array<glyph_rows, 256> render_all(const char* font_path,
                                       const std::array<char32_t, 256>& unicode_of) {
    const font_face face(font_path);
    std::array<glyph_rows, 256> glyphs{};
    for (int code = 1; code < 256; ++code) glyphs[code] = face.render(code, unicode_of[code]);
    // The full block must fill the cell exactly, or the cell geometry does not match the font.
    for (const std::uint8_t row : glyphs[full_block_code]) {
        if (row != 0xFF) throw failure("the full block (code 219) does not fill the 8 x 14 cell");
    }
    return glyphs;
}

// The character in a comment, or nothing for those that would not read as one.
std::string comment_text(char32_t character) {
    if (character < 0x21 || character == 0x7F || character == 0xA0) return "";
    std::string utf8;
    if (character < 0x80) {
        utf8 += static_cast<char>(character);
    } else if (character < 0x800) {
        utf8 += static_cast<char>(0xC0 | character >> 6);
        utf8 += static_cast<char>(0x80 | (character & 0x3F));
    } else if (character < 0x10000) {
        utf8 += static_cast<char>(0xE0 | character >> 12);
        utf8 += static_cast<char>(0x80 | (character >> 6 & 0x3F));
        utf8 += static_cast<char>(0x80 | (character & 0x3F));
    } else {
        utf8 += static_cast<char>(0xF0 | character >> 18);
        utf8 += static_cast<char>(0x80 | (character >> 12 & 0x3F));
        utf8 += static_cast<char>(0x80 | (character >> 6 & 0x3F));
        utf8 += static_cast<char>(0x80 | (character & 0x3F));
    }
    // Quoted so that a backslash does not end the line and continue the comment.
    return " '" + utf8 + "'";
}

void write_source(std::ostream& out, const std::array<glyph_rows, 256>& glyphs,
                  const std::array<char32_t, 256>& unicode_of) {
    out << "// Generated by make_font from the EGA outline font: do not edit.\n"
           "#include \"screen/model/font.h\"\n\n"
           "namespace font {\n\n"
           "const std::array<std::array<std::uint8_t, glyph_height>, 256> glyphs = {{\n";
    out << std::hex << std::setfill('0');
    for (int code = 0; code < 256; ++code) {
        out << "    {{";
        for (int row = 0; row < cell_height; ++row) {
            out << (row == 0 ? "" : ", ") << "0x" << std::setw(2)
                << static_cast<unsigned>(glyphs[code][row]);
        }
        out << "}},  // " << std::dec << code << comment_text(unicode_of[code]) << std::hex << '\n';
    }
    out << "}};\n\n"
           "const std::array<char32_t, 256> unicode_of = {\n";
    for (int code = 0; code < 256; ++code) {
        out << "    U'\\U" << std::setw(8) << static_cast<unsigned>(unicode_of[code]) << "',  // "
            << std::dec << code << comment_text(unicode_of[code]) << std::hex << '\n';
    }
    out << "};\n\n"
           "}  // namespace font\n";
}

void write_file(const std::string& path, const std::array<glyph_rows, 256>& glyphs,
                const std::array<char32_t, 256>& unicode_of) {
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) throw failure("cannot create " + temporary);
        write_source(out, glyphs, unicode_of);
        out.close();
        if (!out) {
            std::remove(temporary.c_str());
            throw failure("cannot write " + temporary);
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        const std::string reason = std::strerror(errno);
        std::remove(temporary.c_str());
        throw failure("cannot rename " + temporary + " to " + path + ": " + reason);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: make_font <font.ttf> <output.cpp>\n";
        return 2;
    }
    try {
        const std::array<char32_t, 256> unicode_of = code_page_unicode();
        write_file(argv[2], render_all(argv[1], unicode_of), unicode_of);
    } catch (const std::exception& error) {
        std::cerr << "make_font: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
