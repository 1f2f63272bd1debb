// Code page 437 texts written as ordinary UTF-8 in the source and converted while compiling:
// "é"_cp437 is the one byte 130. A character the code page cannot show stops the build.
#pragma once

#include <array>
#include <cstddef>
#include <stdexcept>
#include <string_view>

namespace cp437 {

// The characters of codes 128 to 255 (255 is the no-break space); codes 32 to 126 are ASCII.
// clang-format off
inline constexpr std::array<char32_t, 128> upper_half = {
    /* 128 */ U'Ç', U'ü', U'é', U'â', U'ä', U'à', U'å', U'ç',
    /* 136 */ U'ê', U'ë', U'è', U'ï', U'î', U'ì', U'Ä', U'Å',
    /* 144 */ U'É', U'æ', U'Æ', U'ô', U'ö', U'ò', U'û', U'ù',
    /* 152 */ U'ÿ', U'Ö', U'Ü', U'¢', U'£', U'¥', U'₧', U'ƒ',
    /* 160 */ U'á', U'í', U'ó', U'ú', U'ñ', U'Ñ', U'ª', U'º',
    /* 168 */ U'¿', U'⌐', U'¬', U'½', U'¼', U'¡', U'«', U'»',
    /* 176 */ U'░', U'▒', U'▓', U'│', U'┤', U'╡', U'╢', U'╖',
    /* 184 */ U'╕', U'╣', U'║', U'╗', U'╝', U'╜', U'╛', U'┐',
    /* 192 */ U'└', U'┴', U'┬', U'├', U'─', U'┼', U'╞', U'╟',
    /* 200 */ U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'╧',
    /* 208 */ U'╨', U'╤', U'╥', U'╙', U'╘', U'╒', U'╓', U'╫',
    /* 216 */ U'╪', U'┘', U'┌', U'█', U'▄', U'▌', U'▐', U'▀',
    /* 224 */ U'α', U'ß', U'Γ', U'π', U'Σ', U'σ', U'µ', U'τ',
    /* 232 */ U'Φ', U'Θ', U'Ω', U'δ', U'∞', U'φ', U'ε', U'∩',
    /* 240 */ U'≡', U'±', U'≥', U'≤', U'⌠', U'⌡', U'÷', U'≈',
    /* 248 */ U'°', U'∙', U'·', U'√', U'ⁿ', U'²', U'■', U'\u00a0',
};
// clang-format on

// A UTF-8 string literal as a template argument (its last byte is the terminating zero).
template <std::size_t size>
struct Utf8Literal {
    std::array<char, size> bytes{};
    consteval Utf8Literal(const char (&text)[size]) {
        for (std::size_t i = 0; i < size; ++i) bytes[i] = text[i];
    }
    consteval std::size_t length() const { return size - 1; }
};

struct Decoded {
    char32_t character;
    std::size_t byte_count;
};

// The two helpers are constexpr, not consteval: clang 14 (Emscripten's) rejects a consteval call
// with a local argument inside a consteval template. They only ever run while compiling.
constexpr Decoded decode_utf8(std::string_view bytes) {
    const auto lead = static_cast<unsigned char>(bytes[0]);
    const std::size_t count = lead < 0x80    ? 1
                              : lead >= 0xf0 ? 4
                              : lead >= 0xe0 ? 3
                              : lead >= 0xc0 ? 2
                                             : 0;
    if (count == 0 || count > bytes.size()) throw std::invalid_argument("text is not UTF-8");
    char32_t character = count == 1 ? lead : lead & (0x7f >> count);
    for (std::size_t i = 1; i < count; ++i) {
        const auto next = static_cast<unsigned char>(bytes[i]);
        if ((next & 0xc0) != 0x80) throw std::invalid_argument("text is not UTF-8");
        character = (character << 6) | (next & 0x3f);
    }
    return {character, count};
}

constexpr char code_of(char32_t character) {
    if (character >= U' ' && character <= U'~') return static_cast<char>(character);
    for (std::size_t i = 0; i < upper_half.size(); ++i) {
        if (upper_half[i] == character) return static_cast<char>(128 + i);
    }
    throw std::invalid_argument("code page 437 has no such printable character");
}

template <Utf8Literal text>
consteval std::size_t character_count() {
    std::string_view rest(text.bytes.data(), text.length());
    std::size_t count = 0;
    for (; !rest.empty(); ++count) rest.remove_prefix(decode_utf8(rest).byte_count);
    return count;
}

template <Utf8Literal text>
consteval std::array<char, character_count<text>()> converted() {
    std::array<char, character_count<text>()> codes{};
    std::string_view rest(text.bytes.data(), text.length());
    for (char& code : codes) {
        const Decoded decoded = decode_utf8(rest);
        code = code_of(decoded.character);
        rest.remove_prefix(decoded.byte_count);
    }
    return codes;
}

template <Utf8Literal text>
inline constexpr std::array<char, character_count<text>()> bytes_of = converted<text>();

}  // namespace cp437

// "Si vous êtes content"_cp437: the code page 437 bytes of the text, in static storage.
template <cp437::Utf8Literal text>
consteval std::string_view operator""_cp437() {
    return {cp437::bytes_of<text>.data(), cp437::bytes_of<text>.size()};
}
