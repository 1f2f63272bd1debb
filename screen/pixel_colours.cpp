/*
 * Turns colour numbers into pixels through the 16-entry table. colour_pixels asks once whether the
 * processor has SSSE3; if so, it converts sixteen pixels per step and hands the remainder to the
 * portable loop, and otherwise the portable loop does the whole row. Both keep only the low four
 * bits of each number, so both give the same output for any input.
 */
#include "screen/pixel_colours.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define DESSIN_HAS_SSSE3_PATH 1
#endif

namespace screen {

void colour_pixels_portable(const std::uint8_t* numbers, std::size_t count,
                            const PixelColours& colours, std::uint32_t* out) {
    // The mask keeps every index inside the 16-entry table, whatever the upper bits hold.
    for (std::size_t x = 0; x < count; ++x) out[x] = colours[numbers[x] & 15];
}

namespace {

#ifdef DESSIN_HAS_SSSE3_PATH

// Each byte of the 16 colours gets a table of its own; one shuffle per table looks up that byte
// for 16 pixels at once, and two rounds of interleaving put the bytes back into pixel order.
__attribute__((target("ssse3"))) void colour_pixels_ssse3(const std::uint8_t* numbers,
                                                          std::size_t count,
                                                          const PixelColours& colours,
                                                          std::uint32_t* out) {
    // Aligned to 16 bytes because the four tables are read with aligned loads; bytes[b][c] is byte
    // b, counting from the lowest, of colour c.
    alignas(16) std::array<std::array<std::uint8_t, 16>, 4> bytes{};
    for (std::size_t c = 0; c < 16; ++c) {
        for (std::size_t b = 0; b < 4; ++b) {
            bytes[b][c] = static_cast<std::uint8_t>(colours[c] >> (8 * b));
        }
    }
    const __m128i byte0 = _mm_load_si128(reinterpret_cast<const __m128i*>(bytes[0].data()));
    const __m128i byte1 = _mm_load_si128(reinterpret_cast<const __m128i*>(bytes[1].data()));
    const __m128i byte2 = _mm_load_si128(reinterpret_cast<const __m128i*>(bytes[2].data()));
    const __m128i byte3 = _mm_load_si128(reinterpret_cast<const __m128i*>(bytes[3].data()));
    const __m128i low_nibble = _mm_set1_epi8(15);

    std::size_t x = 0;
    for (; x + 16 <= count; x += 16) {
        // Masking to 0-15 also clears bit 7, which would otherwise make the shuffle write zero for
        // that pixel.
        const __m128i index = _mm_and_si128(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(numbers + x)), low_nibble);
        const __m128i b0 = _mm_shuffle_epi8(byte0, index);
        const __m128i b1 = _mm_shuffle_epi8(byte1, index);
        const __m128i b2 = _mm_shuffle_epi8(byte2, index);
        const __m128i b3 = _mm_shuffle_epi8(byte3, index);
        // Interleaving byte 0 with byte 1 and byte 2 with byte 3 makes 16-bit halves; interleaving
        // those halves gives whole pixels, four per store, pixels 0-3, 4-7, 8-11 and 12-15 in
        // order.
        const __m128i low01 = _mm_unpacklo_epi8(b0, b1);
        const __m128i high01 = _mm_unpackhi_epi8(b0, b1);
        const __m128i low23 = _mm_unpacklo_epi8(b2, b3);
        const __m128i high23 = _mm_unpackhi_epi8(b2, b3);
        auto* to = reinterpret_cast<__m128i*>(out + x);
        _mm_storeu_si128(to, _mm_unpacklo_epi16(low01, low23));
        _mm_storeu_si128(to + 1, _mm_unpackhi_epi16(low01, low23));
        _mm_storeu_si128(to + 2, _mm_unpacklo_epi16(high01, high23));
        _mm_storeu_si128(to + 3, _mm_unpackhi_epi16(high01, high23));
    }
    // The count modulo 16 pixels left over, none for a 640-pixel row.
    colour_pixels_portable(numbers + x, count - x, colours, out + x);
}

// The build targets the baseline x86-64, which lacks SSSE3; the processor is asked once.
bool has_ssse3() {
    static const bool answer = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("ssse3") != 0;
    }();
    return answer;
}
#endif

}  // namespace

void colour_pixels(const std::uint8_t* numbers, std::size_t count, const PixelColours& colours,
                   std::uint32_t* out) {
#ifdef DESSIN_HAS_SSSE3_PATH
    if (has_ssse3()) {
        colour_pixels_ssse3(numbers, count, colours, out);
        return;
    }
#endif
    colour_pixels_portable(numbers, count, colours, out);
}

}  // namespace screen
