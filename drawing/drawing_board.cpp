/*
 * Keeps the board, the pencil and the last key as shared globals and runs the drawing loop over
 * them. Each spin paints the pencil's cell when the pencil is down, flickers the pencil there and
 * polls for a key. A one-character key is handled as a letter, a space or Escape. A longer key is
 * handled as an extended key whose second character is its code.
 */
#include "drawing/drawing_board.h"

#include "drawing/information_screens.h"
#include "screen/screen.h"

std::array<std::array<std::int32_t, board_columns + 1>, board_rows + 1> board{};
Pencil pencil{12, 40, 1, 15};
std::string key;
std::int32_t key_code = 0;

namespace {

constexpr char full_block = static_cast<char>(219);
constexpr std::int32_t pencil_flicker_colour = 8;

constexpr std::int32_t delete_key = 83;
constexpr std::int32_t up_key = 72;
constexpr std::int32_t down_key = 80;
constexpr std::int32_t left_key = 75;
constexpr std::int32_t right_key = 77;

// The block is drawn first in colour 8 and then again in the cell's stored colour, so the pencil
// cell flashes on every spin. The cursor is moved back to the same cell so the second block covers
// the first.
void show_pencil() {
    set_colour(pencil_flicker_colour);
    move_to(pencil.row, pencil.column);
    print_text(std::string_view(&full_block, 1));
    set_colour(board[pencil.row][pencil.column]);
    move_to(pencil.row, pencil.column);
    print_text(std::string_view(&full_block, 1));
}

void act_on_character() {
    switch (key[0]) {
        case escape_character:
            end_program(0);
        case 'n':
        case 'N':
            pencil.colour = 0;
            break;
        case 'b':
        case 'B':
            pencil.colour = 9;
            break;
        case 'v':
        case 'V':
            pencil.colour = 10;
            break;
        case 'c':
        case 'C':
            pencil.colour = 11;
            break;
        case 'r':
        case 'R':
            pencil.colour = 12;
            break;
        case 'm':
        case 'M':
            pencil.colour = 13;
            break;
        case 'j':
        case 'J':
            pencil.colour = 14;
            break;
        case 'w':
        case 'W':
            pencil.colour = 15;
            break;
        case ' ':
            // Toggles down between 1 and 0.
            pencil.down = 1 - pencil.down;
            break;
        default:
            break;
    }
}

void act_on_extended_key() {
    // The second character of the key string, read as unsigned so that codes above 127 stay
    // positive.
    key_code = static_cast<unsigned char>(key.substr(1)[0]);
    switch (key_code) {
        case delete_key:
            clear_board();
            break;
        case up_key:
            pencil.row -= 1;
            // Each move is clamped to rows 1 to 25 and columns 1 to 80, so the pencil never
            // reaches the unused index 0 and never leaves the board.
            if (pencil.row < 1) pencil.row = 1;
            break;
        case down_key:
            pencil.row += 1;
            if (pencil.row > board_rows) pencil.row = board_rows;
            break;
        case left_key:
            pencil.column -= 1;
            if (pencil.column < 1) pencil.column = 1;
            break;
        case right_key:
            pencil.column += 1;
            if (pencil.column > board_columns) pencil.column = board_columns;
            break;
        default:
            break;
    }
}

}  // namespace

void clear_board() {
    clear_screen();
    for (int row = 1; row <= board_rows; ++row) {
        // Index 0 of each dimension is left untouched.
        for (int column = 1; column <= board_columns; ++column) board[row][column] = 0;
    }
}

void run_drawing_loop() {
    for (;;) {
        // Only the first key waiting at a poll is handled: whatever queued behind it is dropped.
        while (!read_key().empty()) {
        }
        key.clear();
        while (key.empty()) {
            // The cell under a lowered pencil is painted on every spin, not only after a move, so
            // a colour key recolours the current cell at once.
            if (pencil.down == 1) board[pencil.row][pencil.column] = pencil.colour;
            show_pencil();
            key = read_key();
        }
        if (key.size() == 1) {
            act_on_character();
        } else {
            act_on_extended_key();
        }
    }
}

void run_program() {
    open_screen();
    show_notice();
    show_instructions();
    clear_board();
    // The same starting pencil as the declaration: row 12, column 40, lowered, colour 15.
    pencil = {12, 40, 1, 15};
    run_drawing_loop();
}
