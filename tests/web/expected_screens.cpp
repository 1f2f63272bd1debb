// Writes the picture an information screen must show, as the page's tests read the canvas: one
// byte per pixel, its colour number (15 where the font's glyph is lit, 0 elsewhere), row after
// row of 640. The entry typed at the prompt comes as UTF-8 and is shown in code page 437. With
// --text, writes the screen's rows instead, in UTF-8, one a line.
//   expected_screens [--text] notice|instructions [entry]
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "screen/model/font.h"
#include "screen/model/text_screen.h"
#include "tests/support/expected_information_screens.h"

namespace {

// The UTF-8 of a command-line argument in code page 437; '?' for what the code page lacks.
std::string cp437_of_utf8(std::string_view text) {
    std::string codes;
    for (std::size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : 2;
        char32_t character = length == 1 ? lead : lead & (0x7f >> length);
        for (std::size_t i = 1; i < length && at + i < text.size(); ++i) {
            character = (character << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3f);
        }
        const int code = font::cp437_of(character);
        codes.push_back(code < 0 ? '?' : static_cast<char>(code));
        at += length;
    }
    return codes;
}

}  // namespace

// A row in UTF-8, one line.
std::string utf8_line_of(const std::string& row) {
    std::string line;
    for (const char code : row) {
        const char32_t character = font::unicode_of[static_cast<unsigned char>(code)];
        if (character < 0x80) {
            line += static_cast<char>(character);
        } else if (character < 0x800) {
            line += static_cast<char>(0xC0 | character >> 6);
            line += static_cast<char>(0x80 | (character & 0x3F));
        } else {
            line += static_cast<char>(0xE0 | character >> 12);
            line += static_cast<char>(0x80 | (character >> 6 & 0x3F));
            line += static_cast<char>(0x80 | (character & 0x3F));
        }
    }
    return line + '\n';
}

int main(int argc, char** argv) {
    const bool text = argc > 1 && std::string_view(argv[1]) == "--text";
    if (text) {
        --argc;
        ++argv;
    }
    const std::string_view screen = argc > 1 ? argv[1] : "";
    const std::string entry = cp437_of_utf8(argc > 2 ? argv[2] : "");
    std::vector<std::string> rows;
    if (screen == "notice") {
        rows = expected_notice(entry);
    } else if (screen == "instructions") {
        rows = expected_instructions(entry);
    } else {
        std::fputs("usage: expected_screens [--text] notice|instructions [entry]\n", stderr);
        return 2;
    }
    if (text) {
        std::string lines;
        for (const std::string& row : rows) lines += utf8_line_of(row);
        return std::fwrite(lines.data(), 1, lines.size(), stdout) == lines.size() ? 0 : 1;
    }
    std::vector<unsigned char> picture(screen_width * screen_height, 0);
    for (std::size_t row = 0; row < rows.size(); ++row) {
        for (std::size_t column = 0; column < rows[row].size(); ++column) {
            const auto& glyph = font::glyphs[static_cast<unsigned char>(rows[row][column])];
            for (int y = 0; y < cell_height; ++y) {
                for (int x = 0; x < cell_width; ++x) {
                    const bool lit = (glyph[y] >> (7 - x) & 1) != 0;
                    const auto at =
                        (row * cell_height + y) * screen_width + column * cell_width + x;
                    picture[at] = lit ? 15 : 0;
                }
            }
        }
    }
    return std::fwrite(picture.data(), 1, picture.size(), stdout) == picture.size() ? 0 : 1;
}
