#include "screen/win32/win32_window.h"

#include <windows.h>
// After windows.h, which it needs.
#include <mmsystem.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "screen/model/key_string.h"
#include "screen/model/palette.h"
#include "screen/pass_rhythm.h"
#include "screen/picture_placement.h"
#include "screen/picture_scaling.h"
#include "screen/pixel_colours.h"
#include "screen/win32/beeper.h"
#include "screen/win32/fine_system_timer.h"
#include "screen/win32/win32_keys.h"
#include "screen/win32/window_geometry.h"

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

// A call of user32 that newer Windows have, looked up at run time so that the program still
// starts on older ones; nullptr where it is missing.
template <typename Function>
Function newer_user32_call(const char* name) {
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    return user32
               ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(user32, name)))
               : nullptr;
}

// The picture is drawn by the program at the display's scale, never stretched by Windows.
// Per-monitor awareness exists from Windows 10 1703 on, system awareness before.
void declare_dpi_awareness() {
    using SetContext = BOOL(WINAPI*)(HANDLE);
    const auto set_context = newer_user32_call<SetContext>("SetProcessDpiAwarenessContext");
    // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2
    if (set_context && set_context(reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-4)))) return;
    SetProcessDPIAware();
}

// The system's DPI: that of the main monitor, where the window opens.
UINT system_dpi() {
    HDC screen = GetDC(nullptr);
    if (!screen) return USER_DEFAULT_SCREEN_DPI;
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<UINT>(dpi) : USER_DEFAULT_SCREEN_DPI;
}

// The DPI of the window's monitor (Windows 10 1607 on), the system's before.
UINT window_dpi(HWND window) {
    using GetDpi = UINT(WINAPI*)(HWND);
    static const auto get_dpi = newer_user32_call<GetDpi>("GetDpiForWindow");
    const UINT dpi = get_dpi ? get_dpi(window) : 0;
    return dpi > 0 ? dpi : system_dpi();
}

// How far the window's frame reaches around its client area at that DPI (Windows 10 1607 on;
// before, the system's DPI is the only one).
WindowRect frame_at(UINT dpi) {
    using Adjust = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
    static const auto adjust = newer_user32_call<Adjust>("AdjustWindowRectExForDpi");
    RECT frame{};
    if (!adjust || !adjust(&frame, window_style, FALSE, 0, dpi)) {
        frame = {};
        AdjustWindowRectEx(&frame, window_style, FALSE, 0);
    }
    return {frame.left, frame.top, frame.right, frame.bottom};
}

WindowRect window_rect(const RECT& rect) {
    return {rect.left, rect.top, rect.right, rect.bottom};
}

// Moves and sizes the window to the rectangle, leaving its place in the Z order.
void place_window(HWND window, const WindowRect& rect) {
    SetWindowPos(window, nullptr, rect.left, rect.top, rect.width(), rect.height(),
                 SWP_NOZORDER | SWP_NOACTIVATE);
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

        // The picture itself stands in the middle of the desktop's free area, as on Linux, at
        // the main monitor's scale.
        const UINT dpi = system_dpi();
        scale_ = scale_of_dpi(static_cast<int>(dpi));
        RECT work_area{};
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &work_area, 0);
        const WindowRect place = window_centring_client(window_rect(work_area),
                                                        scaled_picture_size(scale_), frame_at(dpi));
        window_ = CreateWindowExW(0, window_class, window_title().c_str(), window_style, place.left,
                                  place.top, place.width(), place.height(), nullptr, nullptr,
                                  instance_, this);
        if (!window_) return false;
        frame_dc_ = CreateCompatibleDC(nullptr);
        if (!frame_dc_) return false;
        scale_ = scale_of_dpi(static_cast<int>(window_dpi(window_)));
        fit_client_area();
        if (!create_frame(scaled_picture_size(scale_))) return false;

        open_timer();
        // The display and the screen saver stay off while the window is open; the system's
        // own settings are left as they are.
        SetThreadExecutionState(ES_CONTINUOUS | ES_DISPLAY_REQUIRED);
        ShowWindow(window_, SW_SHOWNORMAL);
        SetForegroundWindow(window_);
        UpdateWindow(window_);
        return true;
    }

    // Brings the client area to the picture's size at the window's scale, about the window's
    // centre, measuring the frame the window has: where the window's monitor has another scale
    // than the main one, or where the system draws another frame than it said.
    void fit_client_area() {
        RECT client{};
        RECT outer{};
        if (!GetClientRect(window_, &client) || !GetWindowRect(window_, &outer)) return;
        const PixelSize size = scaled_picture_size(scale_);
        if (client.right == size.width && client.bottom == size.height) return;
        const WindowRect frame{0, 0, outer.right - outer.left - client.right,
                               outer.bottom - outer.top - client.bottom};
        place_window(window_, window_resized(window_rect(outer), size, frame));
    }

    // The picture's pixels at the size it is shown: a top-down 32-bit DIB section that GDI
    // copies to the window, with the scaler that draws into it at any size but the picture's
    // own. Drawn whole at once. Nothing is drawn while it cannot be made.
    bool create_frame(PixelSize size) {
        if (frame_) {
            SelectObject(frame_dc_, previous_bitmap_);
            DeleteObject(frame_);
            frame_ = nullptr;
            frame_pixels_ = nullptr;
            frame_size_ = {};
        }
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = size.width;
        info.bmiHeader.biHeight = -size.height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        frame_ = CreateDIBSection(frame_dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (!frame_) return false;
        previous_bitmap_ = SelectObject(frame_dc_, frame_);
        frame_pixels_ = static_cast<std::uint32_t*>(bits);
        frame_size_ = size;
        if (size == PixelSize{screen_width, screen_height}) {
            scaler_.reset();
        } else {
            scaler_.emplace(size);
        }
        draw_frame({0, screen_height});
        return true;
    }

    // Draws picture rows into the frame and returns the frame's rows they changed.
    DirtyRows draw_frame(DirtyRows rows) {
        if (!frame_pixels_ || rows.empty()) return {};
        if (scaler_) {
            return scaler_->draw(shown_, rows, colours_,
                                 reinterpret_cast<std::uint8_t*>(frame_pixels_),
                                 static_cast<std::ptrdiff_t>(frame_size_.width) * 4);
        }
        for (int row = rows.first; row < rows.last; ++row) {
            colour_pixels(shown_.data() + row * screen_width, screen_width, colours_,
                          frame_pixels_ + row * screen_width);
        }
        return rows;
    }

    // Where the picture stands on the client area now, and at what size.
    PicturePlacement placement() {
        RECT client{};
        GetClientRect(window_, &client);
        return place_picture(client.right, client.bottom, full_screen_, scale_);
    }

    // Makes the frame the size the picture is shown at, drawn whole, when it is not already;
    // whether the frame has that size.
    bool frame_sized(PixelSize size) { return size == frame_size_ || create_frame(size); }

    // Waits on a high-resolution timer where Windows has one (10 1803 and later); elsewhere on an
    // ordinary one, which the fine system timer makes tick every millisecond, since by default it
    // ticks every 15.6 ms, too coarse for 10 ms passes.
    void open_timer() {
        timer_ = CreateWaitableTimerExW(nullptr, nullptr, create_waitable_timer_high_resolution,
                                        TIMER_ALL_ACCESS);
        if (!timer_) timer_ = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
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
                const PicturePlacement place = placement();
                if (dc && !IsIconic(window) && frame_sized(place.size)) {
                    show_rows(dc, place, {0, place.size.height}, true);
                }
                EndPaint(window, &paint);
                return 0;
            }
            case WM_GETDPISCALEDSIZE: {
                // The size the window takes on a monitor of another scale, so that the rectangle
                // Windows then suggests has it exactly. Full screen takes the monitor's instead.
                if (full_screen_) return FALSE;
                const UINT dpi = static_cast<UINT>(wparam);
                const PixelSize client = scaled_picture_size(scale_of_dpi(static_cast<int>(dpi)));
                const WindowRect frame = frame_at(dpi);
                auto* size = reinterpret_cast<SIZE*>(lparam);
                size->cx = client.width + frame.width();
                size->cy = client.height + frame.height();
                return TRUE;
            }
            case WM_DPICHANGED: {
                // Moved to a monitor of another scale, or the scale changed: the client area takes
                // the new scale where Windows suggests, or the full screen covers the monitor
                // again, and the picture is drawn again whole at its new size.
                const UINT dpi = HIWORD(wparam);
                scale_ = scale_of_dpi(static_cast<int>(dpi));
                if (full_screen_) {
                    cover_monitor();
                } else {
                    const auto* suggested = reinterpret_cast<const RECT*>(lparam);
                    place_window(window_,
                                 window_resized(window_rect(*suggested),
                                                scaled_picture_size(scale_), frame_at(dpi)));
                }
                InvalidateRect(window_, nullptr, FALSE);
                return 0;
            }
            default:
                return DefWindowProcW(window, message, wparam, lparam);
        }
    }

    // Draws the changed rows of the picture into the window's copy and shows the rows of it
    // they changed. Minimised, the copy keeps its size, since the client area has none.
    void pass() {
        const DirtyRows dirty = take_picture_changes(shown_).rows;
        if (dirty.empty()) return;
        if (IsIconic(window_)) {
            draw_frame(dirty);
            return;
        }
        const PicturePlacement place = placement();
        DirtyRows drawn{0, place.size.height};
        if (place.size == frame_size_) {
            drawn = draw_frame(dirty);
        } else if (!create_frame(place.size)) {
            return;
        }
        HDC dc = GetDC(window_);
        if (!dc) return;
        show_rows(dc, place, drawn, false);
        ReleaseDC(window_, dc);
    }

    // Copies rows of the frame, which has the picture's size, to where the picture stands;
    // `whole` also blacks out what lies around the picture in full screen.
    void show_rows(HDC dc, const PicturePlacement& place, DirtyRows rows, bool whole) {
        const int right = place.x + place.size.width;
        const int bottom = place.y + place.size.height;
        if (whole && full_screen_) {
            RECT client{};
            GetClientRect(window_, &client);
            const auto black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
            const RECT bands[4] = {{0, 0, client.right, place.y},
                                   {0, bottom, client.right, client.bottom},
                                   {0, place.y, place.x, bottom},
                                   {right, place.y, client.right, bottom}};
            for (const RECT& band : bands) FillRect(dc, &band, black);
        }
        BitBlt(dc, place.x, place.y + rows.first, place.size.width, rows.last - rows.first,
               frame_dc_, 0, rows.first, SRCCOPY);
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
            // The scale may have changed meanwhile.
            fit_client_area();
        }
        InvalidateRect(window_, nullptr, FALSE);
    }

    // Full screen over the window's monitor again, after its scale changed.
    void cover_monitor() {
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        if (!GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST), &monitor)) {
            return;
        }
        place_window(window_, window_rect(monitor.rcMonitor));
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
    PixelSize frame_size_{};
    std::optional<PictureScaler> scaler_;  // at any size of the frame but the picture's own
    DisplayScale scale_{};                 // the window's monitor's
    const PixelColours colours_ = dib_colours();
    HANDLE timer_ = nullptr;
    FineSystemTimer fine_system_timer_;  // for the ordinary timer and the wait for keys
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
