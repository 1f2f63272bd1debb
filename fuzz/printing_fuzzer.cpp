// Drives the text screen with random steps and checks after each one that the picture holds only
// colours 0-15, that it changed only in the rows it reports as changed, that the text position
// is a cell of the screen (with the held-back move only at the last cell) and that printing
// reports one beep per code 7.
//
// Input: steps, each an operation byte (taken modulo 6) and its operands:
//   0 print       a length byte, then that many bytes of text
//   1 move_to     row and column, each a little-endian 32-bit integer
//   2 set_foreground  a little-endian 32-bit integer
//   3 clear   4 line_end   5 carry_out_held_move
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz_input.h"
#include "screen/text_screen.h"

namespace {

constexpr int bell = 7;

void check(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "printing_fuzzer: %s\n", what);
    std::abort();
}

// The picture as it was after the previous step, to tell which rows a step changed.
TextScreen::Picture before;

// Reads the whole picture after every step, so it is left out of the coverage tracing, which
// would cost far more than the check itself.
__attribute__((no_sanitize("coverage"))) void check_picture(TextScreen& screen) {
    const DirtyRows dirty = screen.take_dirty();
    const auto& picture = screen.picture();
    const std::size_t row_bytes = screen_width;
    if (!dirty.empty()) {
        check(dirty.first >= 0 && dirty.last <= screen_height, "changed rows outside the picture");
    }
    const std::size_t first = dirty.empty() ? 0 : dirty.first * row_bytes;
    const std::size_t last = dirty.empty() ? 0 : dirty.last * row_bytes;
    check(std::memcmp(picture.data(), before.data(), first) == 0 &&
              std::memcmp(picture.data() + last, before.data() + last, picture.size() - last) == 0,
          "a row changed that was not reported as changed");
    // Eight pixels at a time (rows are 640 bytes): a colour above 15 sets a bit of some high half.
    std::uint64_t all_bits = 0;
    for (std::size_t i = first; i < last; i += sizeof all_bits) {
        std::uint64_t pixels = 0;
        std::memcpy(&pixels, picture.data() + i, sizeof pixels);
        all_bits |= pixels;
    }
    check((all_bits & 0xf0f0f0f0f0f0f0f0) == 0, "a pixel holds a colour outside 0-15");
    std::copy(picture.begin() + first, picture.begin() + last, before.begin() + first);
}

void check_state(const TextScreen& screen) {
    check(screen.row() >= 1 && screen.row() <= text_rows, "text row outside 1-25");
    check(screen.column() >= 1 && screen.column() <= text_columns, "text column outside 1-80");
    check(!screen.move_held() || (screen.row() == text_rows && screen.column() == text_columns),
          "a move is held back away from the last cell");
    const CellPosition focus = screen.focus();
    check(focus.row >= 1 && focus.row <= text_rows && focus.column >= 1 &&
              focus.column <= text_columns,
          "the focus outside the screen");
    check(screen.foreground() >= 0 && screen.foreground() <= 15, "foreground outside 0-15");
    check(screen.background() >= 0 && screen.background() <= 15, "background outside 0-15");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    TextScreen screen;
    screen.take_dirty();
    before = screen.picture();
    while (!input.empty()) {
        switch (input.byte() % 6) {
            case 0: {
                const std::string_view text = input.bytes(input.byte());
                const int beeps = screen.print(text);
                check(beeps == std::count(text.begin(), text.end(), bell),
                      "print reported a number of beeps other than the codes 7 printed");
                break;
            }
            case 1: {
                const int row = input.integer();
                const int column = input.integer();
                screen.move_to(row, column);
                check(screen.row() == std::clamp(row, 1, text_rows) &&
                          screen.column() == std::clamp(column, 1, text_columns),
                      "a move did not land on its cell, clamped to the screen");
                check(!screen.move_held(), "a move left a held-back move");
                break;
            }
            case 2:
                screen.set_foreground(input.integer());
                break;
            case 3:
                screen.clear();
                break;
            case 4:
                screen.line_end();
                check(screen.column() == 1 && !screen.move_held(), "a line end left column 1");
                break;
            default:
                screen.carry_out_held_move();
                check(!screen.move_held(), "a held-back move survived being carried out");
                break;
        }
        check_state(screen);
        check_picture(screen);
    }
    return 0;
}
