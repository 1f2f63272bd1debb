/*
 * Runs a private tmux server for tests and reads back what its pane shows. Session makes a
 * temporary directory holding the server's socket and starts a detached session named "test" with
 * the given size and command. Each later call runs the tmux client through run with a fixed
 * environment: run collects standard output, sends standard error to a file and throws on failure
 * or timeout. capture asks for the pane with colour escape sequences, which PaneCapture turns into
 * a grid of cells with characters and colours.
 */
#include "tests/tmux_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace tmux {

namespace {

using Clock = std::chrono::steady_clock;

constexpr Milliseconds poll_interval{10};
// tmux answers at once; this only keeps a broken tmux from hanging the test.
constexpr Milliseconds command_timeout{10'000};

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Builds NAME=value from the test's own environment, using the fallback when the variable is unset
// or empty: with no HOME, this gives "HOME=/".
std::string variable(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return std::string(name) + "=" + (value && *value ? value : fallback);
}

// Runs the program found on PATH with exactly this environment, its standard output read into
// the result and its standard error into a file. Throws when it fails or hangs.
std::string run(const std::vector<std::string>& arguments,
                const std::vector<std::string>& environment,
                const std::filesystem::path& error_file) {
    // execvpe takes null-terminated pointer arrays, and these pointers stay valid because the
    // strings outlive the call.
    std::vector<char*> argv;
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const auto& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);

    int pipe_fds[2];
    // Close-on-exec keeps the pipe and the error file out of the program except as the standard
    // streams, because the copies that dup2 makes do not carry the flag.
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) throw std::runtime_error("cannot create a pipe");
    const int error_fd = ::open(error_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const pid_t child = ::fork();
    if (child == 0) {
        const int null_fd = ::open("/dev/null", O_RDONLY);
        // The child cannot throw, so a failed setup exits with 126 and a failed exec with 127; the
        // status check below turns either into an exception.
        if (null_fd < 0 || error_fd < 0 || ::dup2(null_fd, STDIN_FILENO) < 0 ||
            ::dup2(pipe_fds[1], STDOUT_FILENO) < 0 || ::dup2(error_fd, STDERR_FILENO) < 0) {
            ::_exit(126);
        }
        ::execvpe(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(pipe_fds[1]);
    // The write end was closed just above so that read sees end of file once the child's copy
    // closes, instead of waiting out the timeout.
    if (error_fd >= 0) ::close(error_fd);
    if (child < 0) {
        ::close(pipe_fds[0]);
        throw std::runtime_error("cannot fork");
    }

    std::string output;
    const auto deadline = Clock::now() + command_timeout;
    for (;;) {
        const auto left = std::chrono::duration_cast<Milliseconds>(deadline - Clock::now());
        pollfd request{pipe_fds[0], POLLIN, 0};
        // A passed deadline, or poll finding no data in the remaining time, kills the child, and
        // the killed status then makes the call throw.
        if (left.count() <= 0 || ::poll(&request, 1, static_cast<int>(left.count())) == 0) {
            ::kill(child, SIGKILL);
            break;
        }
        char buffer[4096];
        const ssize_t count = ::read(pipe_fds[0], buffer, sizeof buffer);
        // An interrupted read is retried; end of file or any other error ends the reading.
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        output.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(pipe_fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A signal, including the SIGKILL after a timeout, or a nonzero exit status throws an error
    // naming the command, with whatever the command wrote to standard error.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::string command;
        for (const auto& argument : arguments) command += argument + " ";
        throw std::runtime_error("failed: " + command + "\n" + read_file(error_file));
    }
    return output;
}

// Applies one SGR sequence's parameters to the current colours.
void apply_sgr(const std::string& parameters, std::string& foreground, std::string& background) {
    // Fields are split on ';' and an empty field reads as 0, so "1;;4" gives 1, 0, 4; an empty
    // list means a reset.
    std::vector<int> numbers;
    std::istringstream in(parameters);
    for (std::string field; std::getline(in, field, ';');) {
        numbers.push_back(field.empty() ? 0 : std::stoi(field));
    }
    if (numbers.empty()) numbers.push_back(0);
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        const int n = numbers[i];
        if (n == 0) {
            foreground = background = "default";
        } else if ((n == 38 || n == 48) && i + 1 < numbers.size()) {
            std::string& target = n == 38 ? foreground : background;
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
            // Bright colours follow the first eight, so 91 gives "ansi 9"; codes not listed here
            // leave both colours as they were.
            foreground = "ansi " + std::to_string(n - 90 + 8);
        } else if (n >= 40 && n <= 47) {
            background = "ansi " + std::to_string(n - 40);
        } else if (n >= 100 && n <= 107) {
            background = "ansi " + std::to_string(n - 100 + 8);
        }
    }
}

std::size_t utf8_length(unsigned char lead) {
    // 0xC3 gives 2 and 0xE2 gives 3, while any byte below 0xC0, continuation bytes included,
    // counts as 1.
    return lead < 0xc0 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
}

}  // namespace

// The condition is checked before the deadline, so it returns true at once even with a zero
// timeout.
bool wait_until(const std::function<bool()>& condition, Milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        if (condition()) return true;
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(poll_interval);
    }
}

PaneCapture::PaneCapture(const std::string& captured, int rows, int columns)
    : rows_(rows), columns_(columns), cells_(static_cast<std::size_t>(rows * columns)) {
    // The colours carry over from one line to the next, as tmux writes them only on a change.
    std::string foreground = "default";
    std::string background = "default";
    int row = 1;
    int column = 1;
    // Rows and columns count from 1; a cell that no character reaches keeps its
    // default-constructed PaneCell.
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
            // Characters beyond the pane's size are dropped rather than written out of range.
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
    : rows_(rows), columns_(columns) {
    // mkdtemp replaces the trailing XXXXXX in the string itself, so the string then names the new
    // directory.
    std::string pattern = std::filesystem::temp_directory_path() / "tmux_session.XXXXXX";
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot create a directory");
    directory_ = pattern;
    socket_ = directory_ / "socket";
    // run passes exactly this list, so no other variable of the test process reaches tmux; the
    // caller's entries come after these defaults.
    environment_ = {variable("PATH", "/usr/bin:/bin"), variable("HOME", "/"), "LC_ALL=C.UTF-8"};
    environment_.insert(environment_.end(), environment.begin(), environment.end());
    // "test" is the target that every later command uses, and "--" ends tmux's options so the
    // command's arguments pass through unchanged.
    std::vector<std::string> arguments = {
        "new-session", "-d",   "-x", std::to_string(columns), "-y", std::to_string(rows),
        "-s",          "test", "-c", directory_.string(),     "--"};
    arguments.insert(arguments.end(), command.begin(), command.end());
    try {
        run_tmux(arguments);
    } catch (...) {
        // A throwing constructor runs no destructor, so the directory is removed here before
        // rethrowing.
        std::error_code ignored;
        std::filesystem::remove_all(directory_, ignored);
        throw;
    }
}

Session::~Session() {
    try {
        // kill-server fails when no server is running; the exception is swallowed so that the
        // destructor never throws.
        run_tmux({"kill-server"});
    } catch (const std::exception&) {
        // The server is already gone.
    }
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
}

std::string Session::run_tmux(const std::vector<std::string>& arguments) {
    // -f /dev/null loads no configuration file, and -S points at this session's own socket, so
    // each Session talks to its own server.
    std::vector<std::string> command = {"tmux", "-u", "-f", "/dev/null", "-S", socket_.string()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return run(command, environment_, directory_ / "tmux_errors");
}

PaneCapture Session::capture() {
    return PaneCapture(run_tmux({"capture-pane", "-p", "-e", "-N", "-t", "test"}), rows_, columns_);
}

std::string Session::display(const std::string& format) {
    // Trailing newlines are stripped so that the result is just the bare value.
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
    // The stored size changes only after tmux succeeds, and later captures are cut to this size.
    columns_ = columns;
    rows_ = rows;
}

}  // namespace tmux
