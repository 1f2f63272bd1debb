#include "screen/win32/win32_window.h"

#include <windows.h>
// After windows.h, which it needs.
#include <mmsystem.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "screen/model/key_string.h"
#include "screen/model/palette.h"
#include "screen/pass_rhythm.h"
#include "screen/picture_placement.h"
#include "screen/pixel_colours.h"
#include "screen/win32/beeper.h"
#include "screen/win32/win32_keys.h"

namespace screen {

namespace {

using Clock = std::chrono::steady_clock;

constexpr DWORD window_style =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
constexpr wchar_t window_class[] = L"dessin";
// While a modal loop of the system runs the messages (the window dragged by its caption, the
// system menu open), the passes come from a window timer of this id.
constexpr UINT_PTR modal_pass_timer = 1;
// From Windows 10 1803 on; MinGW's headers do not name it yet.
constexpr DWORD create_waitable_timer_high_resolution = 0x2;

// Whether windows opened here can be seen: a service, or a program started over SSH, has a
// window station without a visible desktop, on which a window would open unseen.
bool desktop_visible() {
    HWINSTA station = GetProcessWindowStation();
    USEROBJECTFLAGS flags{};
    if (!station || !GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof flags, nullptr)) {
        return false;
    }
    return (flags.dwFlags & WSF_VISIBLE) != 0;
}

// The picture is shown one to one, never stretched by Windows on a scaled display. Asked at run
// time: per-monitor awareness exists from Windows 10 1703 on, system awareness before.
void declare_dpi_awareness() {
    using SetContext = BOOL(WINAPI*)(HANDLE);
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    auto set_context = user32 ? reinterpret_cast<SetContext>(reinterpret_cast<void*>(
                                    GetProcAddress(user32, "SetProcessDpiAwarenessContext")))
                              : nullptr;
    // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2
    if (set_context && set_context(reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-4)))) return;
    SetProcessDPIAware();
}

// The executable's file name without its directory and without everything from its last dot.
std::wstring window_title() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return L"dessin";
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    path.erase(0, path.find_last_of(L"\\/") + 1);
    if (const auto dot = path.find_last_of(L'.'); dot != std::wstring::npos) path.resize(dot);
    return path;
}

Win32Modifiers held_modifiers() {
    return {(GetKeyState(VK_CONTROL) & 0x8000) != 0, (GetKeyState(VK_MENU) & 0x8000) != 0};
}

// The 16 colours as pixels of a 32-bit DIB: blue in the low byte.
PixelColours dib_colours() {
    PixelColours colours{};
    for (std::size_t i = 0; i < palette.size(); ++i) {
        colours[i] = std::uint32_t{palette[i].red} << 16 | std::uint32_t{palette[i].green} << 8 |
                     palette[i].blue;
    }
    return colours;
}

class Win32Window final : public Backend {
public:
    // Starts the window thread and waits until it has opened the window or failed.
    bool start() {
        std::promise<bool> opened;
        auto result = opened.get_future();
        thread_ = std::thread([this, &opened] { run(opened); });
        if (result.get()) return true;
        thread_.join();
        return false;
    }

    // Only an exit() from elsewhere can leave the thread running here; the process ends anyway.
    ~Win32Window() override {
        if (thread_.joinable()) thread_.detach();
    }

    void beep() override { beeper_.ask(); }

    void close() override {
        stop_.store(true, std::memory_order_release);
        if (stop_event_) SetEvent(stop_event_);
        thread_.join();
        beeper_.stop();
    }

private:
    void run(std::promise<bool>& opened) {
        stop_event_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (!stop_event_ || !open_window()) {
            close_window();
            opened.set_value(false);
            return;
        }
        opened.set_value(true);
        run_passes(
            stop_, [this] { pass(); },
            [this](Clock::time_point next_pass) { handle_messages_until(next_pass); });
        close_window();
    }

    bool open_window() {
        if (!desktop_visible()) return false;
        declare_dpi_awareness();
        instance_ = GetModuleHandleW(nullptr);
        WNDCLASSEXW window_class_info{};
        window_class_info.cbSize = sizeof window_class_info;
        window_class_info.lpfnWndProc = window_procedure;
        // Any change of the client area's size, such as the full screen settling after a window
        // manager has placed it, draws the whole picture again where it now stands.
        window_class_info.style = CS_HREDRAW | CS_VREDRAW;
        window_class_info.hInstance = instance_;
        window_class_info.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
        window_class_info.hIconSm = LoadIconW(nullptr, IDI_APPLICATION);
        window_class_info.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        window_class_info.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        window_class_info.lpszClassName = window_class;
        if (!RegisterClassExW(&window_class_info)) return false;
        class_registered_ = true;

        RECT frame{0, 0, screen_width, screen_height};
        AdjustWindowRectEx(&frame, window_style, FALSE, 0);
        RECT work_area{};
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &work_area, 0);
        const int width = frame.right - frame.left;
        const int height = frame.bottom - frame.top;
        // The picture itself stands in the middle of the desktop's free area, as on Linux.
        const int x =
            work_area.left + (work_area.right - work_area.left - screen_width) / 2 + frame.left;
        const int y =
            work_area.top + (work_area.bottom - work_area.top - screen_height) / 2 + frame.top;
        window_ = CreateWindowExW(0, window_class, window_title().c_str(), window_style, x, y,
                                  width, height, nullptr, nullptr, instance_, this);
        if (!window_) return false;
        fit_client_area();
        if (!create_frame()) return false;

        open_timer();
        // The display and the screen saver stay off while the window is open; the system's
        // own settings are left as they are.
        SetThreadExecutionState(ES_CONTINUOUS | ES_DISPLAY_REQUIRED);
        ShowWindow(window_, SW_SHOWNORMAL);
        SetForegroundWindow(window_);
        UpdateWindow(window_);
        return true;
    }

    // The frame's size is what the system says for the system's DPI; where the window's own
    // differs, the client area is brought to 640 x 350 from what it measures.
    void fit_client_area() {
        RECT client{};
        RECT outer{};
        if (!GetClientRect(window_, &client) || !GetWindowRect(window_, &outer)) return;
        const int dx = screen_width - (client.right - client.left);
        const int dy = screen_height - (client.bottom - client.top);
        if (dx == 0 && dy == 0) return;
        SetWindowPos(window_, nullptr, outer.left - dx / 2, outer.top - dy / 2,
                     outer.right - outer.left + dx, outer.bottom - outer.top + dy,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }

    // The picture's pixels: a top-down 32-bit DIB section that GDI copies to the window.
    bool create_frame() {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = screen_width;
        info.bmiHeader.biHeight = -screen_height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        frame_dc_ = CreateCompatibleDC(nullptr);
        if (!frame_dc_) return false;
        frame_ = CreateDIBSection(frame_dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (!frame_) return false;
        previous_bitmap_ = SelectObject(frame_dc_, frame_);
        frame_pixels_ = static_cast<std::uint32_t*>(bits);
        return true;
    }

    // Waits on a high-resolution timer where Windows has one (10 1803 and later); elsewhere
    // the system's timer is made to tick every millisecond for the window's lifetime, since by
    // default it ticks every 15.6 ms, too coarse for 10 ms passes.
    void open_timer() {
        timer_ = CreateWaitableTimerExW(nullptr, nullptr, create_waitable_timer_high_resolution,
                                        TIMER_ALL_ACCESS);
        if (timer_) return;
        fine_system_timer_ = timeBeginPeriod(1) == TIMERR_NOERROR;
        timer_ = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
    }

    void close_window() {
        if (window_) {
            SetThreadExecutionState(ES_CONTINUOUS);
            DestroyWindow(window_);
            window_ = nullptr;
        }
        if (frame_dc_) {
            if (previous_bitmap_) SelectObject(frame_dc_, previous_bitmap_);
            DeleteDC(frame_dc_);
        }
        if (frame_) DeleteObject(frame_);
        if (class_registered_) UnregisterClassW(window_class, instance_);
        if (timer_) CloseHandle(timer_);
        if (fine_system_timer_) timeEndPeriod(1);
        if (stop_event_) CloseHandle(stop_event_);
    }

    // Handles the window's messages as they arrive, so that a key reaches the queue at once,
    // until the deadline or until close() asks the thread to stop.
    void handle_messages_until(Clock::time_point deadline) {
        const auto left = deadline - Clock::now();
        if (left > Clock::duration::zero()) {
            HANDLE handles[2] = {stop_event_, timer_};
            DWORD count = 1;
            DWORD timeout_ms = 0;
            if (timer_) {
                // Relative due times are negative, in units of 100 ns.
                LARGE_INTEGER due{};
                due.QuadPart =
                    -std::chrono::duration_cast<std::chrono::nanoseconds>(left).count() / 100;
                if (due.QuadPart == 0) due.QuadPart = -1;
                if (SetWaitableTimer(timer_, &due, 0, nullptr, nullptr, FALSE)) {
                    count = 2;
                    timeout_ms = INFINITE;
                }
            }
            if (count == 1) {
                timeout_ms =
                    static_cast<DWORD>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
            }
            MsgWaitForMultipleObjectsEx(count, handles, timeout_ms, QS_ALLINPUT,
                                        MWMO_INPUTAVAILABLE);
        }
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }

    static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam,
                                             LPARAM lparam) {
        if (message == WM_NCCREATE) {
            const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lparam);
            SetWindowLongPtrW(window, GWLP_USERDATA,
                              reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
        }
        auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (!self) return DefWindowProcW(window, message, wparam, lparam);
        return self->handle_message(window, message, wparam, lparam);
    }

    LRESULT handle_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
        if ((message == WM_KEYDOWN || message == WM_SYSKEYDOWN) && key_trace().on()) {
            key_trace().note_received(from_counter_time(
                static_cast<std::uint32_t>(GetMessageTime()), GetTickCount(), Clock::now()));
        }
        switch (message) {
            case WM_KEYDOWN:
            case WM_SYSKEYDOWN:
            case WM_KEYUP:
            case WM_SYSKEYUP:
            case WM_CHAR:
            case WM_SYSCHAR:
            case WM_DEADCHAR:
            case WM_SYSDEADCHAR: {
                const Win32Key translated =
                    translate_key_message(message, wparam, lparam, held_modifiers());
                if (!translated.key.empty()) queue_keys({&translated.key, 1});
                if (translated.toggle_full_screen) switch_full_screen();
                if (translated.pass_to_system) {
                    return DefWindowProcW(window, message, wparam, lparam);
                }
                return 0;
            }
            case WM_CLOSE: {
                // The close box, the system menu's Close and Alt+F4 ask; the game decides.
                const std::string close_request = keys::extended(keys::close_request);
                queue_keys({&close_request, 1});
                return 0;
            }
            case WM_SYSCOMMAND:
                switch (wparam & 0xFFF0) {
                    case SC_MAXIMIZE:
                        // The maximise button and a double click on the caption.
                        if (!full_screen_) switch_full_screen();
                        return 0;
                    case SC_RESTORE:
                        if (full_screen_) {
                            switch_full_screen();
                            return 0;
                        }
                        break;
                    case SC_SCREENSAVE:
                    case SC_MONITORPOWER:
                        return 0;
                    default:
                        break;
                }
                return DefWindowProcW(window, message, wparam, lparam);
            case WM_ENTERSIZEMOVE:
            case WM_ENTERMENULOOP:
                SetTimer(window, modal_pass_timer, static_cast<UINT>(pass_interval.count()),
                         nullptr);
                return 0;
            case WM_EXITSIZEMOVE:
            case WM_EXITMENULOOP:
                KillTimer(window, modal_pass_timer);
                return 0;
            case WM_TIMER:
                if (wparam == modal_pass_timer) pass();
                return 0;
            case WM_ERASEBKGND:
                return 1;
            case WM_PAINT: {
                PAINTSTRUCT paint;
                HDC dc = BeginPaint(window, &paint);
                if (dc) show_rows(dc, {0, screen_height}, true);
                EndPaint(window, &paint);
                return 0;
            }
            default:
                return DefWindowProcW(window, message, wparam, lparam);
        }
    }

    // Draws the changed rows of the picture into the window's copy and shows them.
    void pass() {
        const DirtyRows dirty = take_picture_changes(shown_).rows;
        if (dirty.empty()) return;
        for (int row = dirty.first; row < dirty.last; ++row) {
            colour_pixels(shown_.data() + row * screen_width, screen_width, colours_,
                          frame_pixels_ + row * screen_width);
        }
        if (IsIconic(window_)) return;
        HDC dc = GetDC(window_);
        if (!dc) return;
        show_rows(dc, dirty, false);
        ReleaseDC(window_, dc);
    }

    // Copies rows of the frame to the window; `whole` also blacks out what lies around the
    // picture in full screen.
    void show_rows(HDC dc, DirtyRows rows, bool whole) {
        RECT client{};
        GetClientRect(window_, &client);
        const PicturePlacement place = place_picture(client.right, client.bottom, full_screen_);
        const int factor = place.size.width / screen_width;
        if (whole && full_screen_) {
            const auto black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
            const RECT bands[4] = {
                {0, 0, client.right, place.y},
                {0, place.y + screen_height * factor, client.right, client.bottom},
                {0, place.y, place.x, place.y + screen_height * factor},
                {place.x + screen_width * factor, place.y, client.right,
                 place.y + screen_height * factor}};
            for (const RECT& band : bands) FillRect(dc, &band, black);
        }
        const int height = rows.last - rows.first;
        if (factor == 1) {
            BitBlt(dc, place.x, place.y + rows.first, screen_width, height, frame_dc_, 0,
                   rows.first, SRCCOPY);
        } else {
            StretchBlt(dc, place.x, place.y + rows.first * factor, screen_width * factor,
                       height * factor, frame_dc_, 0, rows.first, screen_width, height, SRCCOPY);
        }
        GdiFlush();
    }

    // Between the window and a borderless window over the whole monitor; the display's mode
    // is never changed. The picture is drawn again whole either way.
    void switch_full_screen() {
        if (!full_screen_) {
            MONITORINFO monitor{};
            monitor.cbSize = sizeof monitor;
            if (!GetWindowRect(window_, &window_rect_) ||
                !GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST), &monitor)) {
                return;
            }
            full_screen_ = true;
            SetWindowLongPtrW(window_, GWL_STYLE, WS_POPUP | WS_VISIBLE);
            const RECT& area = monitor.rcMonitor;
            SetWindowPos(window_, HWND_TOP, area.left, area.top, area.right - area.left,
                         area.bottom - area.top, SWP_FRAMECHANGED | SWP_SHOWWINDOW);
        } else {
            full_screen_ = false;
            SetWindowLongPtrW(window_, GWL_STYLE, window_style | WS_VISIBLE);
            SetWindowPos(window_, nullptr, window_rect_.left, window_rect_.top,
                         window_rect_.right - window_rect_.left,
                         window_rect_.bottom - window_rect_.top,
                         SWP_NOZORDER | SWP_FRAMECHANGED | SWP_SHOWWINDOW);
        }
        InvalidateRect(window_, nullptr, FALSE);
    }

    std::thread thread_;
    std::atomic<bool> stop_{false};
    HANDLE stop_event_ = nullptr;  // set before the thread says the window is open
    Beeper beeper_;

    // Owned by the window thread.
    HINSTANCE instance_ = nullptr;
    bool class_registered_ = false;
    HWND window_ = nullptr;
    HDC frame_dc_ = nullptr;
    HBITMAP frame_ = nullptr;
    HGDIOBJ previous_bitmap_ = nullptr;
    std::uint32_t* frame_pixels_ = nullptr;
    const PixelColours colours_ = dib_colours();
    HANDLE timer_ = nullptr;
    bool fine_system_timer_ = false;
    TextScreen::Picture shown_{};
    bool full_screen_ = false;
    RECT window_rect_{};
};

}  // namespace

std::unique_ptr<Backend> open_win32_window() {
    auto window = std::make_unique<Win32Window>();
    if (!window->start()) return nullptr;
    return window;
}

}  // namespace screen
