#include "screen/terminal/terminal_screen.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "screen/pass_rhythm.h"
#include "screen/short_slice.h"
#include "screen/terminal/terminal_colours.h"
#include "screen/text_terminal/terminal_cells.h"
#include "screen/text_terminal/terminal_keys.h"
#include "screen/text_terminal/terminal_painter.h"
#include "screen/text_terminal/terminal_view.h"

namespace screen {

namespace {

using Clock = std::chrono::steady_clock;

// How long a lone ESC waits for more bytes before it counts as the Escape key. A terminal sends
// a key's whole sequence at once, and no one types two keys this close together.
constexpr auto escape_wait = std::chrono::milliseconds(40);
constexpr std::size_t read_chunk_bytes = 256;
// How long a write waits for a terminal that accepts no more output before giving up.
constexpr int output_wait_ms = 100;

constexpr std::array<int, 4> restoring_signals{SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// The alternate screen, then the cursor hidden. The cursor keys and the keypad stay in the mode
// they are in: the key parser reads both modes.
constexpr std::string_view take_sequence = "\x1b[?1049h\x1b[?25l";
// Default colours, the cursor shown, and back to the main screen with its cursor where it was.
// The alternate screen is cleared first: tmux, resized while the game ran, otherwise moves the
// main screen's lines down by the rows it grew when its alternate screen held coloured cells.
constexpr std::string_view give_back_sequence = "\x1b[0m\x1b[2J\x1b[?25h\x1b[?1049l";

// What giving the terminal back needs, shared with the signal and exit handlers. `saved` is
// written before `taken` is set and not changed while it is.
struct TakenTerminal {
    termios saved{};
    std::atomic<bool> taken{false};
};
static_assert(std::atomic<bool>::is_always_lock_free, "read in a signal handler");
TakenTerminal taken_terminal;

// Writes the bytes to standard output unless the terminal fails. Async-signal-safe.
void write_all(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (written > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(written));
        } else if (written < 0 && errno == EINTR) {
            continue;
        } else if (written < 0 && errno == EAGAIN) {
            pollfd output{STDOUT_FILENO, POLLOUT, 0};
            if (::poll(&output, 1, output_wait_ms) <= 0) return;
        } else {
            return;
        }
    }
}

// Async-signal-safe, and does its work once however often it is called.
void give_back_terminal() {
    if (!taken_terminal.taken.exchange(false)) return;
    write_all(give_back_sequence);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &taken_terminal.saved);
    // Keys typed after the game stopped reading would otherwise reach the shell.
    ::tcflush(STDIN_FILENO, TCIFLUSH);
}

// Gives the terminal back, then lets the signal do what it does by default: the signal raised
// again is blocked during the handler and ends the process as soon as the handler returns.
void give_back_and_raise_again(int signal_number) {
    const int saved_errno = errno;
    give_back_terminal();
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal_number, &fallback, nullptr);
    raise(signal_number);
    errno = saved_errno;
}

std::pair<int, int> terminal_size() {
    winsize size{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
        return {size.ws_row, size.ws_col};
    }
    return {text_rows, text_columns};
}

class TerminalScreen;
// Used by the program's thread only.
TerminalScreen* open_terminal = nullptr;
bool exit_handler_registered = false;
void close_at_exit();

class TerminalScreen final : public Backend {
public:
    TerminalScreen() : painter_(colour_depth_of_this_terminal()) {}
    ~TerminalScreen() override { close(); }
    TerminalScreen(const TerminalScreen&) = delete;
    TerminalScreen& operator=(const TerminalScreen&) = delete;

    bool open() {
        if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) return false;
        termios saved{};
        if (::tcgetattr(STDIN_FILENO, &saved) != 0) return false;
        termios raw = saved;
        ::cfmakeraw(&raw);
        raw.c_lflag |= ISIG;                // Ctrl+C ends the game, as it does the window's
        raw.c_cc[VSUSP] = _POSIX_VDISABLE;  // Ctrl+Z would stop it with the terminal taken
        raw.c_cc[VMIN] = 0;
        raw.c_cc[VTIME] = 0;

        taken_terminal.saved = saved;
        install_signal_handlers();
        taken_terminal.taken.store(true);
        if (::tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) {
            taken_terminal.taken.store(false);
            restore_signal_handlers();
            return false;
        }
        write_all(take_sequence);
        if (!exit_handler_registered) exit_handler_registered = std::atexit(close_at_exit) == 0;
        open_terminal = this;
        open_ = true;
        thread_ = std::thread([this] { run(); });
        return true;
    }

    // Rings the terminal's bell on the next pass; several beeps before it ring it once.
    void beep() override { beep_asked_.store(true, std::memory_order_relaxed); }

    void close() override {
        if (!open_) return;
        open_ = false;
        stop_.store(true, std::memory_order_release);
        thread_.join();
        give_back_terminal();
        restore_signal_handlers();
        open_terminal = nullptr;
    }

private:
    void install_signal_handlers() {
        sigemptyset(&handled_);
        struct sigaction action {};
        action.sa_handler = give_back_and_raise_again;
        sigemptyset(&action.sa_mask);
        for (const int signal_number : restoring_signals) sigaddset(&action.sa_mask, signal_number);
        action.sa_flags = SA_RESTART;
        for (std::size_t i = 0; i < restoring_signals.size(); ++i) {
            sigaction(restoring_signals[i], nullptr, &previous_actions_[i]);
            // A signal ignored by whoever started the game (nohup, a background job) stays so.
            if (previous_actions_[i].sa_handler == SIG_IGN) continue;
            sigaction(restoring_signals[i], &action, nullptr);
            sigaddset(&handled_, restoring_signals[i]);
        }
        pthread_sigmask(SIG_BLOCK, &handled_, &previous_mask_);
    }

    void restore_signal_handlers() {
        for (std::size_t i = 0; i < restoring_signals.size(); ++i) {
            if (sigismember(&handled_, restoring_signals[i]) == 1) {
                sigaction(restoring_signals[i], &previous_actions_[i], nullptr);
            }
        }
        pthread_sigmask(SIG_SETMASK, &previous_mask_, nullptr);
    }

    void run() {
        pthread_sigmask(SIG_UNBLOCK, &handled_, nullptr);
        request_short_slice(pass_thread_slice);
        run_passes(
            stop_, [this] { present(); },
            [this](Clock::time_point next_pass) { read_keys_until(next_pass); });
    }

    // Shows what changed in the picture since the last pass: the changed rows are drawn into a
    // copy of the picture first, then the cells are recognised and written from it. The terminal's
    // size is asked on every pass, so a resized terminal is drawn again at once; one smaller than
    // the picture shows the part around where the program last worked.
    void present() {
        const PictureChanges changes = take_picture_changes(copied_);
        reader_.update(copied_, changes.rows, changes.background);
        const CellPosition focus = changes.focus;
        const auto [rows, columns] = terminal_size();
        view_ = follow_focus(view_, rows, columns, focus);
        output_.clear();
        painter_.paint(reader_.cells(), view_, output_);
        if (beep_asked_.exchange(false, std::memory_order_relaxed)) output_ += '\a';
        if (!output_.empty()) write_all(output_);
    }

    // Waits for key bytes until the deadline and queues the keys they complete at once.
    void read_keys_until(Clock::time_point deadline) {
        keys_.clear();
        auto wake = deadline;
        if (parser_.pending()) wake = std::min(wake, last_byte_at_ + escape_wait);
        if (input_open_) {
            const auto wait = std::chrono::ceil<std::chrono::milliseconds>(wake - Clock::now());
            pollfd input{STDIN_FILENO, POLLIN, 0};
            if (::poll(&input, 1, static_cast<int>(std::max<long>(0, wait.count()))) > 0) {
                read_input(input.revents);
            }
        } else {
            std::this_thread::sleep_until(wake);
        }
        if (parser_.pending() && Clock::now() - last_byte_at_ >= escape_wait) {
            parser_.timeout(keys_);
        }
        queue_keys(keys_);
    }

    void read_input(short events) {
        if ((events & POLLIN) != 0) {
            std::array<char, read_chunk_bytes> bytes;
            const ssize_t count = ::read(STDIN_FILENO, bytes.data(), bytes.size());
            if (count > 0) {
                key_trace().note_received();
                parser_.feed({bytes.data(), static_cast<std::size_t>(count)}, keys_);
                last_byte_at_ = Clock::now();
                return;
            }
            if (count < 0 && (errno == EINTR || errno == EAGAIN)) return;
        }
        // The terminal hung up: nothing more will come, and polling it again would not wait.
        input_open_ = false;
    }

    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> beep_asked_{false};
    bool open_ = false;
    sigset_t handled_{};
    sigset_t previous_mask_{};
    std::array<struct sigaction, restoring_signals.size()> previous_actions_{};

    // Owned by the terminal thread.
    TextScreen::Picture copied_{};
    CellReader reader_;
    TerminalView view_;
    TerminalPainter painter_;
    TerminalKeyParser parser_;
    std::vector<std::string> keys_;
    std::string output_;
    Clock::time_point last_byte_at_{};
    bool input_open_ = true;
};

void close_at_exit() {
    if (open_terminal) open_terminal->close();
}

}  // namespace

std::unique_ptr<Backend> open_terminal_screen() {
    auto terminal = std::make_unique<TerminalScreen>();
    if (!terminal->open()) return nullptr;
    return terminal;
}

}  // namespace screen
