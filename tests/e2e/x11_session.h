// Drives a windowed program from outside in a private Xvfb server: starts and always stops the
// server and the program, finds the program's window, reads its pixels and sends it keys.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/child_process.h"

namespace e2e {

// How long to wait, at most, for the program's window, for a whole screen, and for the effect of
// one key. Generous because the program under test keeps one of the two cores busy.
inline constexpr Milliseconds window_timeout{20'000};
inline constexpr Milliseconds screen_timeout{10'000};
inline constexpr Milliseconds key_effect_timeout{3'000};

// An X window id and an X keysym (XK_... from <X11/keysym.h>), without pulling in Xlib's macros.
using WindowId = unsigned long;
using KeySymbol = unsigned long;

struct Rgb {
    std::uint8_t red, green, blue;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};
std::ostream& operator<<(std::ostream& out, const Rgb& colour);

// A rectangle on the screen: the top-left pixel's position on the root window and the size.
struct Geometry {
    int x, y, width, height;
    friend bool operator==(const Geometry&, const Geometry&) = default;
};
std::ostream& operator<<(std::ostream& out, const Geometry& geometry);

// The size of one text cell; cell (row, column), 1-based, starts at pixel (8 (column - 1),
// 14 (row - 1)).
inline constexpr int cell_width_px = 8;
inline constexpr int cell_height_px = 14;

// The pixels of a window's client area at one moment.
class Picture {
public:
    Picture(int width, int height, std::vector<Rgb> pixels);
    int width() const { return width_; }
    int height() const { return height_; }
    Rgb at(int x, int y) const;
    // The colour of every pixel of the cell if they are all the same, nothing otherwise.
    std::optional<Rgb> cell_colour(int row, int column) const;
    // True when every pixel of the cell has one of the colours.
    bool cell_shows_only(int row, int column, std::initializer_list<Rgb> colours) const;

private:
    int width_;
    int height_;
    std::vector<Rgb> pixels_;
};

// A private Xvfb server with one program under test. The program, the server and the
// connection to it end when the session is destroyed, whatever state the test left them in.
class X11Session {
public:
    // Starts Xvfb on a display number it picks itself, with one screen of this size.
    explicit X11Session(int screen_width_px = 1024, int screen_height_px = 768);
    ~X11Session();
    X11Session(const X11Session&) = delete;
    X11Session& operator=(const X11Session&) = delete;

    // A fresh directory that is removed with the session, for copies of programs and the like.
    const std::filesystem::path& work_directory() const;
    const std::string& display_name() const;

    // Starts the program with only PATH, HOME, DISPLAY, the sanitizers' options and the extra
    // entries ("NAME=value") in its environment, its standard output and error going to files.
    // One program per session.
    void start_program(const std::filesystem::path& program,
                       const std::vector<std::string>& extra_environment = {});
    // Starts openbox and waits until it manages the screen: full screen needs a window manager.
    void start_window_manager();
    bool program_running();
    // The program's wait status once it has ended within the timeout, nothing otherwise.
    std::optional<int> wait_for_exit(Milliseconds timeout);
    // The program's process id, for reading its /proc entries.
    int program_pid() const;
    // Sends the signal to the X server, as when the display goes away under the program. Closes
    // the session's own connection first, so nothing that needs the server may be called after.
    void end_server(int signal_number);
    std::string captured_stdout() const;
    std::string captured_stderr() const;

    // The first viewable window whose WM_NAME or _NET_WM_NAME is exactly the title, polling
    // until the timeout; 0 when none appeared.
    WindowId find_window(const std::string& title, Milliseconds timeout = window_timeout);
    // Every viewable window that has a title, found by walking the tree from the root.
    std::vector<WindowId> titled_windows();
    // _NET_WM_NAME when the window has one, else WM_NAME.
    std::string window_title(WindowId window);
    bool window_viewable(WindowId window);
    WindowId focused_window();
    // The client area: its position on the root window and its size.
    std::optional<Geometry> client_geometry(WindowId window);
    Geometry screen_geometry();

    WindowId root_window();
    // Replaces the resources the root window holds for every client (its RESOURCE_MANAGER
    // property, as xrdb sets it): "Xft.dpi:\t192\n" states a desktop at 200 %.
    void set_resources(const std::string& resources);

    // The screen saver: its idle timeout (0 when switched off), and whether it is showing now.
    void set_screen_saver_timeout(int seconds);
    int screen_saver_timeout();
    bool screen_saver_showing();

    // The window's client area now, or nothing if it cannot be read (unmapped, destroyed).
    std::optional<Picture> grab(WindowId window);
    // Grabs the window until the picture satisfies shows; returns whether it did in time.
    bool wait_for_picture(WindowId window, const std::function<bool(const Picture&)>& shows,
                          Milliseconds timeout);

    // Presses and releases the key while the held keys (XK_Shift_L, XK_Alt_L, ...) are down,
    // through XTEST, to the focused window.
    void press_key(KeySymbol key, std::initializer_list<KeySymbol> held = {});
    // Presses (down) or releases one key through XTEST without waiting for the server, to send
    // keys as fast as the server takes them; sync() waits until it has taken all of them.
    void send_key_event(KeySymbol key, bool down);
    void sync();
    // Turns the server's auto-repeat on (the session turns it off at the start): a key held down
    // repeats after the delay, then at every interval.
    void set_auto_repeat(Milliseconds delay, Milliseconds interval);
    // What a window manager sends when the user clicks the close box: WM_DELETE_WINDOW.
    void send_close_request(WindowId window);
    // Exposes the whole window, as the server does when a window that covered it goes away: the
    // program draws it all again from what it holds.
    void expose_window(WindowId window);

    // Starts a command (its program looked up on PATH when it has no slash) as start_program
    // starts a program.
    void start_command(const std::vector<std::string>& command,
                       const std::vector<std::string>& extra_environment = {});
    // Gives the window the keyboard focus, as a window manager would on a click.
    void focus_window(WindowId window);

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

}  // namespace e2e
