// Reading the text screen back in tests: whether cells show given characters in white on
// black, and the whole screen compared with 25 expected rows of code page 437 text.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "screen/model/text_screen.h"

// True when every pixel of the cell shows the glyph of `code`, white (15) on black (0).
bool cell_shows(const TextScreen& screen, int row, int column, unsigned char code);

// Passes when every cell of the screen shows the expected character, white on black: rows[0]
// is row 1; rows shorter than 80 characters, and missing rows, are expected blank. On failure
// names each differing row with what it shows.
testing::AssertionResult screen_shows(const TextScreen& screen,
                                      const std::vector<std::string>& rows);

// A row of the expected screen: the text placed from a column, blanks around it.
std::string row_from(int column, std::string_view text);
