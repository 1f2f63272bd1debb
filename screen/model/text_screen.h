// The pure text screen: 80 x 25 cells, each a glyph in two colours, which make a 640 x 350
// picture of colour numbers in cells of 8 x 14 pixels; the text position, the colours and the
// printing rules. No window, no lock.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

inline constexpr int screen_width = 640;
inline constexpr int screen_height = 350;
inline constexpr int text_rows = 25;
inline constexpr int text_columns = 80;
inline constexpr int cell_width = 8;
inline constexpr int cell_height = 14;

// A cell by its row 1-25 and column 1-80.
struct CellPosition {
    int row = 1;
    int column = 1;
    friend bool operator==(const CellPosition&, const CellPosition&) = default;
};

// What a cell shows: a glyph of code page 437 in two colours. Every pixel of the picture is a
// pixel of the glyph of its cell.
struct ScreenCell {
    std::uint8_t glyph = ' ';
    std::uint8_t foreground = 0;
    std::uint8_t background = 0;
    friend bool operator==(const ScreenCell&, const ScreenCell&) = default;
};

// Pixel rows [first, last) changed since the last take_dirty(); empty when first == last.
struct DirtyRows {
    int first = 0;
    int last = 0;
    bool empty() const { return first >= last; }
};

class TextScreen {
public:
    using Picture = std::array<std::uint8_t, screen_width * screen_height>;
    // Row by row, top row first.
    using Cells = std::array<ScreenCell, text_rows * text_columns>;

    // All pixels colour 0, foreground 15, background 0, position row 1, column 1.
    TextScreen();

    // Fills the picture with the background colour; position to row 1, column 1.
    void clear();
    void set_foreground(int colour) { foreground_ = colour & 15; }
    int foreground() const { return foreground_; }
    int background() const { return background_; }

    // Positions the next character; cancels a held-back move. Clamped to the screen.
    void move_to(int row, int column);

    // Prints each byte: a glyph in the current colours, or the action of control codes
    // 7, 8, 9, 10 and 13. Returns how many beeps (code 7) the text asked for.
    int print(std::string_view text);

    // Moves to column 1 of the next row (after carrying out a held-back move).
    void line_end();

    // Carries out a move held back after writing the last cell of the screen.
    void carry_out_held_move();

    int row() const { return row_; }
    int column() const { return column_; }
    // True after the cell at row 25, column 80 was written and until the next print or move.
    bool move_held() const { return move_held_; }
    // The cell where the program last worked, for a view of part of the screen to keep in
    // sight: the cell of the last glyph drawn, or the text position after a later move_to, line
    // end or moving control code. A clear leaves it, so that a picture drawn again in the same
    // place keeps that place in sight.
    CellPosition focus() const { return focus_; }

    // The picture the cells make, drawn on each call; one pixel of it.
    Picture picture() const;
    std::uint8_t pixel(int x, int y) const;
    const Cells& cells() const { return cells_; }

    // The rows changed since the previous call, and forgets them.
    DirtyRows take_dirty();

private:
    void draw_glyph(unsigned char code);
    void advance();
    void next_row();
    void scroll_up();
    void mark_dirty(int first_y, int last_y);
    void focus_on_position() { focus_ = {row_, column_}; }

    ScreenCell blank_cell() const { return {' ', 0, static_cast<std::uint8_t>(background_)}; }

    Cells cells_{};
    int foreground_ = 15;
    int background_ = 0;
    int row_ = 1;
    int column_ = 1;
    bool move_held_ = false;
    CellPosition focus_{};
    DirtyRows dirty_{0, screen_height};
};

// Draws the cells of one text row (1-25) into the picture, as TextScreen draws them.
void draw_text_row(TextScreen::Picture& picture, int row, const ScreenCell* cells);
