// Drives a program in a terminal from outside: a private tmux server runs it in a detached
// session, takes keys for it, and shows its cells with their colours and the terminal's modes.
// The server, and the program with it, end when the session is destroyed.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/e2e/child_process.h"

namespace tmux {

using e2e::Milliseconds;

// As e2e::wait_until, asking every 10 ms: each question about the pane starts a tmux client.
inline bool wait_until(const std::function<bool()>& condition, Milliseconds timeout) {
    return e2e::wait_until(condition, timeout, Milliseconds{10});
}

// One character cell: its character in UTF-8 and its colours, each "R,G,B" for a 24-bit
// colour, "ansi N" (N 0-15) for one of the 16 standard colours, or "default".
struct PaneCell {
    std::string character = " ";
    std::string foreground = "default";
    std::string background = "default";
};

// What a pane shows at one moment, read from `capture-pane -p -e -N`.
class PaneCapture {
public:
    PaneCapture(const std::string& captured, int rows, int columns);
    // Row 1-rows, column 1-columns; cells the capture did not reach are blank with default
    // colours.
    const PaneCell& at(int row, int column) const;
    // The characters of every row, each row ending with a line feed.
    std::string text() const;
    bool contains(const std::string& text) const { return this->text().find(text) != npos; }

private:
    static constexpr auto npos = std::string::npos;
    int rows_;
    int columns_;
    std::vector<PaneCell> cells_;
};

class Session {
public:
    // Starts the command (no shell) in a terminal of this size, with an environment holding
    // only PATH, HOME, a UTF-8 locale, the terminal's own TERM and TMUX, and `environment`
    // ("NAME=value" entries).
    Session(int columns, int rows, const std::vector<std::string>& command,
            const std::vector<std::string>& environment);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // A fresh directory removed with the session.
    const std::filesystem::path& directory() const { return directory_.path(); }

    PaneCapture capture();
    // The format expanded for the pane, like "#{alternate_on}".
    std::string display(const std::string& format);
    // Sends one key by its tmux name ("Right", "Escape", "DC", "C-c", "r").
    void send_key(const std::string& key);
    void resize(int columns, int rows);

private:
    // Runs tmux on the session's server and gives its standard output; throws when it fails.
    std::string run_tmux(const std::vector<std::string>& arguments);

    e2e::WorkDirectory directory_{"tmux_session"};
    std::filesystem::path socket_;
    std::vector<std::string> environment_;
    int rows_;
    int columns_;
};

}  // namespace tmux
