/*
 * Hands control to run_program; falling off main's end returns zero.
 */
#include "drawing/drawing_board.h"

int main() {
    run_program();
}
