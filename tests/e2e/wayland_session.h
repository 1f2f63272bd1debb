// Drives a windowed program from outside in a private headless Wayland compositor (sway): starts
// and always stops the compositor, a virtual keyboard and the program; finds the program's window
// in the compositor's tree, takes screenshots of it and sends it keys.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/x11_session.h"

namespace wayland {

using e2e::Geometry;
using e2e::Milliseconds;
using e2e::Picture;

// What the compositor says of a window.
struct WindowState {
    std::string title;
    std::string app_id;
    bool floating = false;
    bool full_screen = false;
    bool inhibits_idle = false;  // holds off the screen saver
    Geometry content{};          // the client area on the output
};

class Session {
public:
    // Starts sway on its headless backend with one output of 1024 x 768 logical pixels at the
    // scale (its device pixels that size times the scale) and no Xwayland, in a runtime directory
    // of its own, and unless told otherwise a virtual keyboard that stays in the seat. Under root
    // the compositor, which refuses root, runs as the user nobody.
    explicit Session(bool with_keyboard = true, int output_scale = 1);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Starts the command (the program, or an emulator and the program) with only PATH, HOME,
    // XDG_RUNTIME_DIR, WAYLAND_DISPLAY and the sanitizers' options (leak checking off) in its
    // environment and its standard output and error going to files. One program per session.
    void start_command(const std::vector<std::string>& command);
    bool program_running();
    // The program's wait status once it has ended within the timeout, nothing otherwise.
    std::optional<int> wait_for_exit(Milliseconds timeout);
    std::string captured_stdout() const;
    std::string captured_stderr() const;

    // The program's window as the compositor has it now, nothing while it has none.
    std::optional<WindowState> program_window();
    // Polls until the program has a window; nothing when none came within the timeout.
    std::optional<WindowState> wait_for_program_window(Milliseconds timeout = e2e::window_timeout);

    // What the output shows in the area (in logical pixels), device pixel for device pixel;
    // nothing if it cannot be read.
    std::optional<Picture> grab(const Geometry& area);

    // Puts a virtual keyboard in the seat for the rest of the session, as when a keyboard is
    // plugged in; a session has one at most.
    void add_keyboard();
    // Presses and releases the key (an XKB keysym name: "Right", "Return", "r") while the held
    // modifiers ("ctrl", "alt", "shift") are down, through a virtual keyboard.
    void press_key(const std::string& key, std::initializer_list<std::string> held = {});
    // What the user asks when closing a window: xdg_toplevel's close request.
    void send_close_request();

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

}  // namespace wayland
