/*
 * Keeps the screen as an array of cells and draws pixels from them only on request: print and
 * line_end move the text position through draw_glyph, advance and next_row, every change marks the
 * pixel rows it touches, and take_dirty hands those rows on. Writing the last cell holds the move
 * to the next row back in move_held_ until the next byte other than a bell, a line end or
 * carry_out_held_move, so the screen scrolls only when something follows; move_to cancels it.
 * focus_ follows the last drawn cell or moving code.
 */
#include "screen/model/text_screen.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "screen/model/font.h"

namespace {

constexpr int bell = 7;
constexpr int backspace = 8;
constexpr int tab = 9;
constexpr int line_feed = 10;
constexpr int carriage_return = 13;
constexpr int tab_width = 8;

// For each byte of a glyph row, its eight pixels as a mask: 0xff where the bit is set, leftmost
// pixel first in memory.
constexpr std::array<std::uint64_t, 256> glyph_row_masks = [] {
    std::array<std::uint64_t, 256> masks{};
    for (unsigned bits = 0; bits < 256; ++bits) {
        for (int x = 0; x < cell_width; ++x) {
            // Byte 0xA0 sets pixels 0 and 2, so its mask is 0x0000000000ff00ff: 0xff in the lowest
            // byte and in the third.
            if (bits & (0x80u >> x)) masks[bits] |= std::uint64_t{0xff} << (8 * x);
        }
    }
    return masks;
}();
// The mask's lowest byte must land at the lowest address, the leftmost pixel, which only
// little-endian order gives.
static_assert(std::endian::native == std::endian::little, "pixels are stored leftmost first");

constexpr std::uint64_t every_byte(std::uint8_t value) {
    // Repeats the colour number in all eight bytes: colour 4 gives 0x0404040404040404.
    return value * std::uint64_t{0x0101010101010101};
}

void draw_cell(TextScreen::Picture& picture, int row, int column, ScreenCell cell) {
    const auto& glyph = font::glyphs[cell.glyph];
    const std::uint64_t fg = every_byte(cell.foreground);
    const std::uint64_t bg = every_byte(cell.background);
    std::uint8_t* pixels =
        &picture[(row - 1) * cell_height * screen_width + (column - 1) * cell_width];
    for (int y = 0; y < cell_height; ++y, pixels += screen_width) {
        const std::uint64_t mask = glyph_row_masks[glyph[y]];
        // Takes the foreground where the glyph bit is set and the background elsewhere, so each
        // row of eight pixels is written with one copy.
        const std::uint64_t eight = (fg & mask) | (bg & ~mask);
        std::memcpy(pixels, &eight, sizeof eight);
    }
}

}  // namespace

void draw_text_row(TextScreen::Picture& picture, int row, const ScreenCell* cells) {
    for (int column = 1; column <= text_columns; ++column) {
        draw_cell(picture, row, column, cells[column - 1]);
    }
}

TextScreen::TextScreen() = default;

TextScreen::Picture TextScreen::picture() const {
    Picture picture;
    for (int row = 1; row <= text_rows; ++row) {
        draw_text_row(picture, row, cells_.data() + (row - 1) * text_columns);
    }
    return picture;
}

std::uint8_t TextScreen::pixel(int x, int y) const {
    // x must be 0-639 and y 0-349; the cell index is computed without a bound check.
    const ScreenCell& cell = cells_[(y / cell_height) * text_columns + x / cell_width];
    const bool lit = font::glyphs[cell.glyph][y % cell_height] & (0x80u >> (x % cell_width));
    return lit ? cell.foreground : cell.background;
}

void TextScreen::clear() {
    cells_.fill(blank_cell());
    row_ = 1;
    column_ = 1;
    move_held_ = false;
    // Every pixel row is marked; focus_ is left where it was.
    mark_dirty(0, screen_height);
}

void TextScreen::move_to(int row, int column) {
    // move_to(30, 0) lands on row 25, column 1.
    row_ = std::clamp(row, 1, text_rows);
    column_ = std::clamp(column, 1, text_columns);
    move_held_ = false;
    focus_on_position();
}

int TextScreen::print(std::string_view text) {
    int beeps = 0;
    for (char byte : text) {
        const auto code = static_cast<unsigned char>(byte);
        // A bell only counts: it draws nothing and does not carry out a held move.
        if (code == bell) {
            ++beeps;
            continue;
        }
        // Every other byte first performs a held move, so writing after the last cell scrolls
        // before the byte acts.
        carry_out_held_move();
        switch (code) {
            case backspace:
                // Stops at column 1 and moves only the position, leaving the glyph in the cell.
                column_ = std::max(1, column_ - 1);
                focus_on_position();
                break;
            case tab:
                do {
                    draw_glyph(' ');
                    advance();
                } while ((column_ - 1) % tab_width != 0 && !move_held_);
                break;
            case line_feed:
                next_row();
                focus_on_position();
                break;
            case carriage_return:
                column_ = 1;
                focus_on_position();
                break;
            default:
                draw_glyph(code);
                advance();
                break;
        }
    }
    return beeps;
}

void TextScreen::line_end() {
    carry_out_held_move();
    next_row();
    focus_on_position();
}

void TextScreen::carry_out_held_move() {
    if (!move_held_) return;
    move_held_ = false;
    next_row();
    focus_on_position();
}

DirtyRows TextScreen::take_dirty() {
    // The first call after construction returns all 350 rows, since dirty_ starts marked whole.
    const DirtyRows taken = dirty_;
    dirty_ = {};
    return taken;
}

void TextScreen::draw_glyph(unsigned char code) {
    const ScreenCell cell{code, static_cast<std::uint8_t>(foreground_),
                          static_cast<std::uint8_t>(background_)};
    // Row 2, column 3 is index (2-1)*80 + 2 = 82.
    cells_[(row_ - 1) * text_columns + (column_ - 1)] = cell;
    const int y0 = (row_ - 1) * cell_height;
    mark_dirty(y0, y0 + cell_height);
    focus_ = {row_, column_};
}

// One column right; after column 80 to column 1 of the next row, except after the last cell
// of the screen, where the move waits for the next print so that the screen does not scroll.
void TextScreen::advance() {
    if (column_ < text_columns) {
        ++column_;
    } else if (row_ == text_rows) {
        // The position stays at row 25, column 80 while the move is held.
        move_held_ = true;
    } else {
        next_row();
    }
}

void TextScreen::next_row() {
    column_ = 1;
    if (row_ < text_rows) {
        ++row_;
    } else {
        scroll_up();
    }
}

void TextScreen::scroll_up() {
    // Every row moves up one text row, the bottom row is blanked in the background colour, and all
    // rows are marked since all changed.
    std::copy(cells_.begin() + text_columns, cells_.end(), cells_.begin());
    std::fill(cells_.end() - text_columns, cells_.end(), blank_cell());
    mark_dirty(0, screen_height);
}

void TextScreen::mark_dirty(int first_y, int last_y) {
    // An empty range is replaced instead of joined, so its zero bounds do not stretch the marked
    // rows up to row 0.
    if (dirty_.empty()) {
        dirty_ = {first_y, last_y};
    } else {
        dirty_.first = std::min(dirty_.first, first_y);
        dirty_.last = std::max(dirty_.last, last_y);
    }
}
