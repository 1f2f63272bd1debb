#include "screen/terminal/terminal_colours.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

const char* environment_value(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Reads the entry's colour count and its RGB or Tc flag (ncurses' and tmux's names for direct
// colour) into traits; leaves them unset when the terminal has no entry.
void read_terminfo(TerminalColourTraits& traits) {
    if (traits.term.empty()) return;
    const std::string term(traits.term);
    int error = 0;
    if (setupterm(term.c_str(), STDOUT_FILENO, &error) != OK) return;
    traits.terminfo_colours = tigetnum(const_cast<char*>("colors"));
    traits.terminfo_rgb =
        tigetflag(const_cast<char*>("RGB")) > 0 || tigetflag(const_cast<char*>("Tc")) > 0;
    del_curterm(cur_term);
}

}  // namespace

ColourDepth colour_depth_of_this_terminal() {
    TerminalColourTraits traits;
    traits.colorterm = environment_value("COLORTERM");
    traits.term = environment_value("TERM");
    traits.inside_tmux = *environment_value("TMUX") != '\0';
    traits.inside_screen = *environment_value("STY") != '\0';
    read_terminfo(traits);
    return colour_depth_of(traits);
}
