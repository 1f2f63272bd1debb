// Drives the text screen with random steps and checks after each one that its cells hold only
// colours 0-15, that they changed only in the rows it reports as changed, that the text position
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

#include "fuzz/fuzz_input.h"
#include "screen/model/text_screen.h"

namespace {

constexpr int bell = 7;

void check(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "printing_fuzzer: %s\n", what);
    std::abort();
}

// The cells as they were after the previous step, to tell which rows a step changed.
TextScreen::Cells before;

// Checks the cells after every step: the picture is drawn from them alone, so a row whose cells
// did not change shows the same pixels. Left out of the coverage tracing, which would cost far
// more than the check itself.
__attribute__((no_sanitize("coverage"))) void check_cells(TextScreen& screen) {
    const DirtyRows dirty = screen.take_dirty();
    if (!dirty.empty()) {
        check(dirty.first >= 0 && dirty.last <= screen_height, "changed rows outside the picture");
    }
    const TextScreen::Cells& cells = screen.cells();
    for (int row = 0; row < text_rows; ++row) {
        const auto first = cells.begin() + row * text_columns;
        const auto last = first + text_columns;
        const bool reported = !dirty.empty() && dirty.first <= row * cell_height &&
                              (row + 1) * cell_height <= dirty.last;
        if (!reported) {
            check(std::equal(first, last, before.begin() + row * text_columns),
                  "a row changed that was not reported as changed");
            continue;
        }
        for (auto cell = first; cell != last; ++cell) {
            check(cell->foreground <= 15 && cell->background <= 15,
                  "a cell holds a colour outside 0-15");
        }
        std::copy(first, last, before.begin() + row * text_columns);
    }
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
    before = screen.cells();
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
        check_cells(screen);
    }
    return 0;
}
