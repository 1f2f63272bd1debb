#include "screen/console/console_screen.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "screen/console/console_cells.h"
#include "screen/model/palette.h"
#include "screen/pass_rhythm.h"
#include "screen/text_terminal/terminal_cells.h"
#include "screen/win32/beeper.h"
#include "screen/win32/fine_system_timer.h"
#include "screen/win32/win32_keys.h"

namespace screen {

namespace {

using Clock = std::chrono::steady_clock;

constexpr DWORD records_per_read = 64;
// Keys only: no line editing or echo, no mouse or window events, and no quick edit, whose
// selection would stop the game's output. Ctrl+C and Ctrl+Break still reach the handler.
constexpr DWORD game_input_mode = ENABLE_PROCESSED_INPUT | ENABLE_EXTENDED_FLAGS;

// What giving the console back needs, shared with the control handler, which Windows runs on a
// thread of its own. Written before `taken` is set and not changed while it is.
struct TakenConsole {
    HANDLE input = nullptr;
    HANDLE output = nullptr;  // the console's own screen buffer, opened for the game
    HANDLE game_buffer = nullptr;
    DWORD input_mode = 0;
    CONSOLE_SCREEN_BUFFER_INFOEX output_info{};
    std::atomic<bool> taken{false};
};
TakenConsole taken_console;

// Does its work once however often and from whichever thread it is called.
void give_back_console() {
    if (!taken_console.taken.exchange(false)) return;
    SetConsoleActiveScreenBuffer(taken_console.output);
    SetConsoleScreenBufferInfoEx(taken_console.output, &taken_console.output_info);
    FlushConsoleInputBuffer(taken_console.input);
    SetConsoleMode(taken_console.input, taken_console.input_mode);
}

// Ctrl+C, Ctrl+Break, the console closed, the user logging off: the console is given back,
// then the next handler, in the end the system's, ends the process as it would have.
BOOL WINAPI give_back_on_control(DWORD) {
    give_back_console();
    return FALSE;
}

Win32Modifiers modifiers_of(DWORD control_keys) {
    return {(control_keys & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0,
            (control_keys & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0};
}

class ConsoleScreen;
// Used by the program's thread only.
ConsoleScreen* open_console = nullptr;
bool exit_handler_registered = false;
void close_at_exit();

class ConsoleScreen final : public Backend {
public:
    ~ConsoleScreen() override { close(); }

    bool open() {
        HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
        DWORD input_mode = 0;
        DWORD output_mode = 0;
        if (!GetConsoleMode(input, &input_mode) ||
            !GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &output_mode)) {
            return false;
        }
        // A handle of the buffer shown now, of its own: under Wine the standard output handle
        // follows whichever buffer is active, so making it active again would not give the
        // console's own buffer back.
        HANDLE output =
            CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        if (output == INVALID_HANDLE_VALUE) return false;
        CONSOLE_SCREEN_BUFFER_INFOEX output_info{};
        output_info.cbSize = sizeof output_info;
        if (!GetConsoleScreenBufferInfoEx(output, &output_info)) {
            CloseHandle(output);
            return false;
        }
        // The info read back names the visible window inclusively, one row and column short of
        // what setting it again expects.
        ++output_info.srWindow.Right;
        ++output_info.srWindow.Bottom;

        HANDLE game_buffer = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE,
                                                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                                       CONSOLE_TEXTMODE_BUFFER, nullptr);
        if (game_buffer == INVALID_HANDLE_VALUE) {
            CloseHandle(output);
            return false;
        }
        prepare(game_buffer, output_info);

        taken_console.input = input;
        taken_console.output = output;
        taken_console.game_buffer = game_buffer;
        taken_console.input_mode = input_mode;
        taken_console.output_info = output_info;
        taken_console.taken.store(true);
        SetConsoleCtrlHandler(give_back_on_control, TRUE);
        if (!SetConsoleMode(input, game_input_mode) || !SetConsoleActiveScreenBuffer(game_buffer)) {
            give_back_console();
            SetConsoleCtrlHandler(give_back_on_control, FALSE);
            CloseHandle(game_buffer);
            CloseHandle(output);
            return false;
        }
        if (!exit_handler_registered) exit_handler_registered = std::atexit(close_at_exit) == 0;
        open_console = this;
        input_ = input;
        buffer_ = game_buffer;
        stop_event_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        open_ = true;
        thread_ = std::thread([this] { run(); });
        return true;
    }

    void beep() override { beeper_.ask(); }

    void close() override {
        if (!open_) return;
        open_ = false;
        stop_.store(true, std::memory_order_release);
        if (stop_event_) SetEvent(stop_event_);
        thread_.join();
        beeper_.stop();
        give_back_console();
        SetConsoleCtrlHandler(give_back_on_control, FALSE);
        CloseHandle(buffer_);
        CloseHandle(taken_console.output);
        if (stop_event_) CloseHandle(stop_event_);
        open_console = nullptr;
    }

private:
    // The game's buffer: 80 x 25 where the console lets it, the 16 colours exactly, no cursor.
    static void prepare(HANDLE buffer, const CONSOLE_SCREEN_BUFFER_INFOEX& model) {
        CONSOLE_SCREEN_BUFFER_INFOEX info = model;
        info.dwSize = {text_columns, text_rows};
        info.srWindow = {0, 0, text_columns, text_rows};
        info.dwCursorPosition = {0, 0};
        info.wAttributes = 0;
        for (std::size_t i = 0; i < palette.size(); ++i) {
            info.ColorTable[i] = RGB(palette[i].red, palette[i].green, palette[i].blue);
        }
        SetConsoleScreenBufferInfoEx(buffer, &info);
        const CONSOLE_CURSOR_INFO hidden{1, FALSE};
        SetConsoleCursorInfo(buffer, &hidden);
    }

    void run() {
        run_passes(
            stop_, [this] { present(); },
            [this](Clock::time_point next_pass) { read_keys_until(next_pass); });
    }

    // Writes the cells that changed since the last pass, row by changed row.
    void present() {
        const PictureChanges changes = take_picture_changes(copied_);
        reader_.update(copied_, changes.rows, changes.background);
        for (int row = 0; row < text_rows; ++row) {
            const auto first = reader_.cells().begin() + row * text_columns;
            if (written_ &&
                std::equal(first, first + text_columns, shown_.begin() + row * text_columns)) {
                continue;
            }
            std::copy(first, first + text_columns, shown_.begin() + row * text_columns);
            std::array<CHAR_INFO, text_columns> line{};
            for (int column = 0; column < text_columns; ++column) {
                line[column] = console_cell(*(first + column));
            }
            SMALL_RECT area{0, static_cast<SHORT>(row), text_columns - 1, static_cast<SHORT>(row)};
            WriteConsoleOutputW(buffer_, line.data(), {text_columns, 1}, {0, 0}, &area);
        }
        written_ = true;
    }

    // Waits for key records until the deadline and queues the keys they give at once.
    void read_keys_until(Clock::time_point deadline) {
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        const HANDLE handles[2] = {stop_event_, input_};
        const DWORD woken =
            WaitForMultipleObjects(input_open_ ? 2 : 1, handles, FALSE,
                                   static_cast<DWORD>(std::max<long long>(0, wait.count())));
        if (woken != WAIT_OBJECT_0 + 1) return;
        std::array<INPUT_RECORD, records_per_read> records;
        DWORD count = 0;
        if (!ReadConsoleInputW(input_, records.data(), records_per_read, &count)) {
            // The console is gone: nothing more will come, and waiting on it would not wait.
            input_open_ = false;
            return;
        }
        keys_.clear();
        for (DWORD i = 0; i < count; ++i) {
            if (records[i].EventType != KEY_EVENT) continue;
            const KEY_EVENT_RECORD& key = records[i].Event.KeyEvent;
            if (!key.bKeyDown) continue;
            key_trace().note_received();
            const std::string translated = translate_console_key(
                key.wVirtualKeyCode, key.uChar.UnicodeChar, modifiers_of(key.dwControlKeyState));
            if (translated.empty()) continue;
            for (WORD repeat = 0; repeat < std::max<WORD>(1, key.wRepeatCount); ++repeat) {
                keys_.push_back(translated);
            }
        }
        queue_keys(keys_);
    }

    std::thread thread_;
    std::atomic<bool> stop_{false};
    HANDLE stop_event_ = nullptr;
    bool open_ = false;
    HANDLE input_ = nullptr;
    HANDLE buffer_ = nullptr;
    Beeper beeper_;
    FineSystemTimer fine_system_timer_;  // for the waits for input and for keys

    // Owned by the console thread.
    TextScreen::Picture copied_{};
    CellReader reader_;
    TerminalCells shown_{};
    bool written_ = false;
    bool input_open_ = true;
    std::vector<std::string> keys_;
};

void close_at_exit() {
    if (open_console) open_console->close();
}

}  // namespace

std::unique_ptr<Backend> open_console_screen() {
    auto console = std::make_unique<ConsoleScreen>();
    if (!console->open()) return nullptr;
    return console;
}

}  // namespace screen
