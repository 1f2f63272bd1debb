// The screen and keyboard operations the program calls. A 640 x 350, 16-colour picture of
// 80 x 25 text cells, shown in a window (or the terminal when no window can be opened), and a
// queue of keys fed by it. The operations that draw take the facility's lock briefly; none blocks
// except read_line, which waits for Enter.
#pragma once

#include <string>
#include <string_view>

// Opens the window (all pixels colour 0, foreground 15 on background 0, position row 1,
// column 1). Falls back to the terminal when no window can be opened; when neither can be had,
// prints one line on standard error and ends the program with status 1.
void open_screen();

// Fills the picture with the background colour and moves the text position to row 1, column 1.
void clear_screen();

// Sets the foreground colour of later printing; only the low four bits count.
void set_colour(int foreground);

// Moves the text position to a cell (row 1-25, column 1-80, clamped).
void move_to(int row, int column);

// Prints code page 437 bytes at the text position, with the printing rules of TextScreen.
void print_text(std::string_view text);

// Moves the text position to column 1 of the next row, scrolling below row 25.
void print_line_end();

// Non-blocking: the oldest waiting key string ("" when none), removed from the queue.
std::string read_key();

// Reads an edited line at the text position until Enter, then prints a line end and stores
// the entry's first input item in target.
void read_line(std::string& target);

// Closes the window and ends the process with the given status. Prints nothing.
[[noreturn]] void end_program(int status);
