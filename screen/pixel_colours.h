// Turns rows of the picture's colour numbers into 32-bit pixels of the window's own format,
// through a table of the 16 colours already mapped to that format.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace screen {

using PixelColours = std::array<std::uint32_t, 16>;

// out[x] = colours[numbers[x] & 15] for x < count; nothing past out[count - 1] is written.
// Sixteen pixels at a time where the processor has SSSE3; elsewhere (ARM among others) it is
// colour_pixels_portable.
void colour_pixels(const std::uint8_t* numbers, std::size_t count, const PixelColours& colours,
                   std::uint32_t* out);

// The same, one pixel at a time, on every processor; public so that tests hold it to the same
// expectations where the faster way is what colour_pixels takes.
void colour_pixels_portable(const std::uint8_t* numbers, std::size_t count,
                            const PixelColours& colours, std::uint32_t* out);

}  // namespace screen
