// The command that starts the game under test in a terminal or a compositor: the program built
// here (DESSIN_BINARY), or a build for another processor under its emulator when the test
// program is compiled with DESSIN_EMULATOR naming one.
#pragma once

#include <string>
#include <vector>

namespace e2e {

inline std::vector<std::string> game_command() {
#ifdef DESSIN_EMULATOR
    return {DESSIN_EMULATOR, DESSIN_BINARY};
#else
    return {DESSIN_BINARY};
#endif
}

}  // namespace e2e
