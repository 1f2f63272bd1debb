// The drawing board: the colour of every cell, the pencil that paints it, and the loop that
// moves the pencil with the keys until Escape ends the program.
#pragma once

#include <array>
#include <cstdint>
#include <string>

inline constexpr int board_rows = 25;
inline constexpr int board_columns = 80;

// The character of the Escape key, which ends the program.
inline constexpr char escape_character = 27;

// The colour last painted into each cell, 0 where nothing was painted since the last erase.
// Indexed from 1: board[row][column], row 1-25, column 1-80; index 0 is unused.
extern std::array<std::array<std::int32_t, board_columns + 1>, board_rows + 1> board;

struct Pencil {
    std::int32_t row;
    std::int32_t column;
    std::int32_t down;    // 1 while painting, 0 when raised
    std::int32_t colour;  // one of 0, 9, 10, 11, 12, 13, 14, 15
};
extern Pencil pencil;

// The key string last read, and the code of an extended key's second character.
extern std::string key;
extern std::int32_t key_code;

// Blanks the screen and sets every board entry to 0; leaves the pencil as it is.
void clear_board();

// Shows the pencil and acts on keys for ever; Escape ends the process with status 0.
[[noreturn]] void run_drawing_loop();

// The whole program from its entry: open the screen, show the notice and the instructions,
// prepare the board, run the loop.
[[noreturn]] void run_program();
