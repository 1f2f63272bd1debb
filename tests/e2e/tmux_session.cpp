/*
 * Runs a command in a detached tmux pane of a fixed size on a private socket, then sends it keys,
 * resizes it and reads it back. Every Session method goes through run_tmux, which adds the socket
 * and a fixed environment to each tmux call; the destructor kills the server. capture asks tmux
 * for the pane's text with its colour escapes, and PaneCapture turns that into a grid of cells.
 * Each cell holds its character and the foreground and background in force where it was written,
 * and cells are addressed from 1.
 */
#include "tests/e2e/tmux_session.h"

#include <sstream>
#include <stdexcept>

namespace tmux {

namespace {

// tmux answers at once; this only keeps a broken tmux from hanging the test.
constexpr Milliseconds command_timeout{10'000};

// Applies one SGR sequence's parameters to the current colours.
void apply_sgr(const std::string& parameters, std::string& foreground, std::string& background) {
    std::vector<int> numbers;
    std::istringstream in(parameters);
    for (std::string field; std::getline(in, field, ';');) {
        // An empty field counts as 0. The caller passes only digits and semicolons, so stoi sees
        // digits alone.
        numbers.push_back(field.empty() ? 0 : std::stoi(field));
    }
    // An empty sequence, ESC [ m, resets both colours as 0 does.
    if (numbers.empty()) numbers.push_back(0);
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        const int n = numbers[i];
        if (n == 0) {
            foreground = background = "default";
        } else if ((n == 38 || n == 48) && i + 1 < numbers.size()) {
            std::string& target = n == 38 ? foreground : background;
            // "38;2;255;85;85" sets the foreground to "255,85,85" and skips the four numbers used.
            // "48;5;9" sets the background to "ansi 9". A 38 or 48 with too few numbers after it
            // changes nothing, and its numbers are then read as codes of their own.
            if (numbers[i + 1] == 2 && i + 4 < numbers.size()) {
                target = std::to_string(numbers[i + 2]) + "," + std::to_string(numbers[i + 3]) +
                         "," + std::to_string(numbers[i + 4]);
                i += 4;
            } else if (numbers[i + 1] == 5 && i + 2 < numbers.size()) {
                target = "ansi " + std::to_string(numbers[i + 2]);
                i += 2;
            }
        } else if (n == 39) {
            foreground = "default";
        } else if (n == 49) {
            background = "default";
        } else if (n >= 30 && n <= 37) {
            foreground = "ansi " + std::to_string(n - 30);
        } else if (n >= 90 && n <= 97) {
            // The bright colours map after the first eight, so 91 gives "ansi 9".
            foreground = "ansi " + std::to_string(n - 90 + 8);
        } else if (n >= 40 && n <= 47) {
            background = "ansi " + std::to_string(n - 40);
        } else if (n >= 100 && n <= 107) {
            background = "ansi " + std::to_string(n - 100 + 8);
        }
    }
}

std::size_t utf8_length(unsigned char lead) {
    // Gives the byte count of a UTF-8 character from its lead byte. A stray continuation byte
    // counts as one.
    return lead < 0xc0 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
}

}  // namespace

PaneCapture::PaneCapture(const std::string& captured, int rows, int columns)
    : rows_(rows), columns_(columns), cells_(static_cast<std::size_t>(rows * columns)) {
    // The colours carry over from one line to the next, as tmux writes them only on a change.
    std::string foreground = "default";
    std::string background = "default";
    int row = 1;
    int column = 1;
    for (std::size_t i = 0; i < captured.size();) {
        if (captured[i] == '\n') {
            ++row;
            column = 1;
            ++i;
        } else if (captured.compare(i, 2, "\x1b[") == 0) {
            std::size_t end = i + 2;
            while (end < captured.size() &&
                   ((captured[end] >= '0' && captured[end] <= '9') || captured[end] == ';')) {
                ++end;
            }
            if (end < captured.size() && captured[end] == 'm') {
                apply_sgr(captured.substr(i + 2, end - i - 2), foreground, background);
            }
            i = end + 1;
        } else {
            const std::size_t length = utf8_length(static_cast<unsigned char>(captured[i]));
            // Text beyond the pane's size is dropped. Cells tmux never wrote stay
            // default-constructed.
            if (row <= rows_ && column <= columns_) {
                cells_[static_cast<std::size_t>((row - 1) * columns_ + column - 1)] =
                    PaneCell{captured.substr(i, length), foreground, background};
            }
            ++column;
            i += length;
        }
    }
}

const PaneCell& PaneCapture::at(int row, int column) const {
    // Rows and columns count from 1, as in the constructor's indexing.
    if (row < 1 || row > rows_ || column < 1 || column > columns_) {
        throw std::out_of_range("no such cell in the pane");
    }
    return cells_[static_cast<std::size_t>((row - 1) * columns_ + column - 1)];
}

std::string PaneCapture::text() const {
    std::string text;
    for (int row = 1; row <= rows_; ++row) {
        for (int column = 1; column <= columns_; ++column) text += at(row, column).character;
        text += '\n';
    }
    return text;
}

Session::Session(int columns, int rows, const std::vector<std::string>& command,
                 const std::vector<std::string>& environment)
    : socket_(directory() / "socket"), rows_(rows), columns_(columns) {
    // The caller's variables are appended after these three.
    environment_ = {e2e::variable("PATH", "/usr/bin:/bin"), e2e::variable("HOME", "/"),
                    "LC_ALL=C.UTF-8"};
    environment_.insert(environment_.end(), environment.begin(), environment.end());
    std::vector<std::string> arguments = {
        "new-session", "-d",   "-x", std::to_string(columns), "-y", std::to_string(rows),
        "-s",          "test", "-c", directory().string(),    "--"};
    arguments.insert(arguments.end(), command.begin(), command.end());
    run_tmux(arguments);
}

Session::~Session() {
    try {
        run_tmux({"kill-server"});
    } catch (const std::exception&) {
        // The server is already gone.
    }
}

std::string Session::run_tmux(const std::vector<std::string>& arguments) {
    // "-f /dev/null" keeps any user configuration out. "-S" selects the session's own socket.
    std::vector<std::string> command = {"tmux", "-u", "-f", "/dev/null", "-S", socket_.string()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return e2e::run_to_end(command, environment_, directory() / "tmux_errors", command_timeout);
}

PaneCapture Session::capture() {
    // "-e" keeps the colour escapes that PaneCapture parses. "-N" keeps trailing spaces, so each
    // line fills its columns.
    return PaneCapture(run_tmux({"capture-pane", "-p", "-e", "-N", "-t", "test"}), rows_, columns_);
}

std::string Session::display(const std::string& format) {
    std::string shown = run_tmux({"display-message", "-p", "-t", "test", format});
    while (!shown.empty() && shown.back() == '\n') shown.pop_back();
    return shown;
}

void Session::send_key(const std::string& key) {
    run_tmux({"send-keys", "-t", "test", key});
}

void Session::resize(int columns, int rows) {
    run_tmux(
        {"resize-window", "-t", "test", "-x", std::to_string(columns), "-y", std::to_string(rows)});
    // The new size is stored only after tmux succeeds, so later captures are cut to it.
    columns_ = columns;
    rows_ = rows;
}

}  // namespace tmux
