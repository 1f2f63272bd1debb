// Running Windows programs under Wine for the tests: one prefix made ahead of the tests (by a
// test that the others need), and a Wine server started afresh for each program so that nothing
// of a previous test's display or console is left in it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace e2e {

// Wine's loader.
std::filesystem::path wine_program();

// The entries a program under Wine needs in its environment: its prefix, and Wine's own
// diagnostics off.
std::vector<std::string> wine_environment();

// Ends the prefix's Wine server and what runs in it, and waits until they are gone; the next
// program starts a fresh one. Also done when the test program ends.
void restart_wine_server();

// Gives the prefix's display that many dots per inch (96 is 100 %), as Windows' display scale
// does, for the programs started after it.
void set_display_dpi(int dpi);

}  // namespace e2e
