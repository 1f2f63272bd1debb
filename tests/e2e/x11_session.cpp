/*
 * Runs a private Xvfb server with one Xlib connection to it, and through that connection starts a
 * program, finds its windows, grabs their pixels and fakes keyboard input. XvfbServer learns its
 * display name from a pipe that Xvfb writes to. Connection opens that display with an X error
 * handler that does not end the process, and turns key repeat off. X11Session::Parts starts the
 * server before the connection and the program after both, so destruction undoes them in reverse.
 * Every query goes through Connection::get, which throws once end_server has closed the
 * connection. Picture holds grabbed pixels as 8-bit RGB and answers per-cell colour checks.
 */
#include "tests/e2e/x11_session.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/scrnsaver.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdlib>
#include <ranges>
#include <stdexcept>
#include <utility>

namespace e2e {

namespace {

using Clock = std::chrono::steady_clock;

// How long the session's destructor lets Xvfb take to stop through Process::terminate.
constexpr Milliseconds server_stop_timeout{5'000};

// Reads the display number Xvfb writes on its -displayfd descriptor once it accepts clients.
std::string read_display_number(int fd, Milliseconds timeout) {
    // Bytes accumulate until a newline arrives, since one read may return only part of the number.
    std::string text;
    const auto deadline = Clock::now() + timeout;
    while (text.find('\n') == std::string::npos) {
        // Each poll gets only the time left before the deadline, so the total wait stays within
        // the timeout however many partial reads there are.
        const auto left = std::chrono::duration_cast<Milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) throw std::runtime_error("Xvfb did not report its display in time");
        pollfd request{fd, POLLIN, 0};
        const int ready = ::poll(&request, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        // A poll that timed out goes back to the deadline check at the top of the loop, which then
        // throws.
        if (ready <= 0) continue;
        char buffer[32];
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        // A read of 0 is end of file: every copy of the write end is closed, so Xvfb ended without
        // writing a full line.
        if (count <= 0) throw std::runtime_error("Xvfb ended before reporting its display");
        text.append(buffer, static_cast<std::size_t>(count));
    }
    // Keeps the text before the first newline: for "99\n" the result is "99", and the caller makes
    // it ":99".
    return text.substr(0, text.find('\n'));
}

// An Xvfb server on a free display that it picks itself; stopped by its PID at the end.
class XvfbServer {
public:
    // The pipe is made with O_CLOEXEC, and the write end's number goes both on Xvfb's command line
    // and to Launch, which is given that descriptor for the child.
    XvfbServer(int width_px, int height_px, const std::filesystem::path& log_path) {
        int pipe_fds[2];
        if (::pipe2(pipe_fds, O_CLOEXEC) != 0) throw std::runtime_error("cannot create a pipe");
        Descriptor read_end(pipe_fds[0]);
        Descriptor log = open_for_writing(log_path);
        {
            Descriptor write_end(pipe_fds[1]);
            // For 1024 by 768 this gives "1024x768x24", a 24-bit-deep screen 0.
            const std::string screen =
                std::to_string(width_px) + "x" + std::to_string(height_px) + "x24";
            process_.emplace(Launch{{"Xvfb", "-displayfd", std::to_string(write_end.get()),
                                     "-screen", "0", screen, "-nolisten", "tcp", "-noreset"},
                                    environment_of_parent(),
                                    log.get(),
                                    log.get(),
                                    write_end.get()});
        }
        // A failure to learn the display is rethrown with Xvfb's log attached, because the reason
        // is usually only in that log.
        try {
            display_name_ = ":" + read_display_number(read_end.get(), screen_timeout);
        } catch (const std::runtime_error& error) {
            throw std::runtime_error(std::string(error.what()) + "; its log:\n" +
                                     read_file(log_path));
        }
    }

    // process_ is an optional so that it can be filled inside the scope above, after the pipe and
    // log exist.
    ~XvfbServer() {
        if (process_) process_->terminate(server_stop_timeout);
    }

    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    const std::string& display_name() const { return display_name_; }
    // process_ always holds a process once the constructor has returned.
    void send_signal(int signal_number) { process_->send_signal(signal_number); }

private:
    std::optional<Process> process_;
    std::string display_name_;
};

// Errors such as BadWindow, when a window goes away while it is being looked at, must not end
// the test process; each call checks its own result instead.
int ignore_x_error(Display*, XErrorEvent*) {
    return 0;
}

// Scales the masked field to 0 to 255. With mask 0xff0000, shift is 16 and largest 255, so pixel
// 0x12ab34 gives 0x12 = 18. With a 5-bit mask 0xf800, largest is 31, and a field of 16 gives 16 *
// 255 / 31 = 131.
std::uint8_t channel(unsigned long pixel, unsigned long mask) {
    const int shift = std::countr_zero(mask);
    const unsigned long largest = mask >> shift;
    return static_cast<std::uint8_t>(((pixel & mask) >> shift) * 255 / largest);
}

// The window's WM_NAME, empty when it has none or is gone.
std::string wm_name(Display* display, Window window) {
    // The text is copied before XFree, since the string XFetchName returns belongs to Xlib.
    char* name = nullptr;
    std::string text;
    if (XFetchName(display, window, &name) && name) text = name;
    if (name) XFree(name);
    return text;
}

// The window's _NET_WM_NAME (UTF-8), empty when it has none or is gone.
std::string net_wm_name(Display* display, Window window) {
    // The length argument 1024 counts 32-bit units, so at most 4096 bytes are read; a longer title
    // is cut there. A property of any type other than UTF8_STRING with 8-bit format gives an empty
    // string.
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, bytes_after = 0;
    unsigned char* data = nullptr;
    std::string text;
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), 0, 1024,
                           False, utf8, &type, &format, &count, &bytes_after, &data) == Success &&
        data && type == utf8 && format == 8) {
        text.assign(reinterpret_cast<const char*>(data), count);
    }
    if (data) XFree(data);
    return text;
}

// A client connection to the server, with key repeat off so that a slow test cannot produce
// repeated keys between a press and its release.
class Connection {
public:
    explicit Connection(const std::string& display_name) {
        // The handler is set before the display opens, so errors from the checks below are covered
        // too.
        XSetErrorHandler(ignore_x_error);
        display_ = XOpenDisplay(display_name.c_str());
        if (!display_) throw std::runtime_error("cannot connect to " + display_name);
        int event_base = 0, error_base = 0, major = 0, minor = 0;
        if (!XTestQueryExtension(display_, &event_base, &error_base, &major, &minor)) {
            // The display is closed here by hand because a throwing constructor never runs the
            // destructor.
            XCloseDisplay(display_);
            throw std::runtime_error("the server has no XTEST extension");
        }
        // Auto-repeat is a server setting, so it holds for every client of this server, including
        // the program under test.
        XAutoRepeatOff(display_);
        // XSync waits until the server has applied the setting before any key is sent.
        XSync(display_, False);
    }
    ~Connection() { close(); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    Display* get() const {
        if (!display_) throw std::logic_error("the connection to the server was closed");
        return display_;
    }
    // Once the server is gone, Xlib would end the whole test process on the next request.
    void close() {
        // close may be called again, by end_server and then the destructor; the null check makes
        // the second call do nothing.
        if (display_) XCloseDisplay(display_);
        display_ = nullptr;
    }
    Atom atom(const char* name) const { return XInternAtom(get(), name, False); }

private:
    Display* display_;
};

}  // namespace

// int{} makes each uint8_t print as a number, not a character: red prints "(255, 0, 0)".
std::ostream& operator<<(std::ostream& out, const Rgb& colour) {
    return out << '(' << int{colour.red} << ", " << int{colour.green} << ", " << int{colour.blue}
               << ')';
}

// Prints, for example, "640x480 at (10, 20)".
std::ostream& operator<<(std::ostream& out, const Geometry& geometry) {
    return out << geometry.width << 'x' << geometry.height << " at (" << geometry.x << ", "
               << geometry.y << ')';
}

Picture::Picture(int width, int height, std::vector<Rgb> pixels)
    : width_(width), height_(height), pixels_(std::move(pixels)) {}

// Pixels are stored row by row: in a picture 640 wide, (3, 2) is element 2 * 640 + 3 = 1283.
Rgb Picture::at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) {
        throw std::out_of_range("pixel outside the picture");
    }
    return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                   static_cast<std::size_t>(x)];
}

// The cell's top-left pixel is the candidate; row 2, column 3 starts at pixel (16, 14). A cell
// reaching past the picture throws out_of_range from at.
std::optional<Rgb> Picture::cell_colour(int row, int column) const {
    const Rgb first = at(cell_width_px * (column - 1), cell_height_px * (row - 1));
    if (!cell_shows_only(row, column, {first})) return std::nullopt;
    return first;
}

// Stops at the first pixel not in the list. An empty list gives false for any cell, because every
// cell has pixels.
bool Picture::cell_shows_only(int row, int column, std::initializer_list<Rgb> colours) const {
    const int left = cell_width_px * (column - 1);
    const int top = cell_height_px * (row - 1);
    for (int y = top; y < top + cell_height_px; ++y) {
        for (int x = left; x < left + cell_width_px; ++x) {
            if (std::ranges::find(colours, at(x, y)) == colours.end()) return false;
        }
    }
    return true;
}

// Declared in the order they are started, so that they stop in the reverse order: the program,
// then the connection, then the server, then the directory with the logs.
struct X11Session::Parts {
    // server's initialiser uses directory.path(); that works because directory is declared, and so
    // built, before server, even though the initialiser list does not name it.
    Parts(int screen_width_px, int screen_height_px)
        : server(screen_width_px, screen_height_px, directory.path() / "xvfb.log"),
          connection(server.display_name()) {}

    WorkDirectory directory{"x11_session"};
    XvfbServer server;
    Connection connection;
    // Empty until start_command or start_window_manager fills it.
    std::optional<Process> program;
    std::optional<Process> window_manager;
};

X11Session::X11Session(int screen_width_px, int screen_height_px)
    : parts_(std::make_unique<Parts>(screen_width_px, screen_height_px)) {}

// Defined here, where Parts is complete, since std::unique_ptr needs the full type to delete it.
X11Session::~X11Session() = default;

const std::filesystem::path& X11Session::work_directory() const {
    return parts_->directory.path();
}

const std::string& X11Session::display_name() const {
    return parts_->server.display_name();
}

void X11Session::start_program(const std::filesystem::path& program,
                               const std::vector<std::string>& extra_environment) {
    // absolute turns a relative path such as "build/app" into one with a leading slash, so
    // start_command does not look it up on PATH.
    start_command({std::filesystem::absolute(program).string()}, extra_environment);
}

void X11Session::start_command(const std::vector<std::string>& command,
                               const std::vector<std::string>& extra_environment) {
    if (parts_->program) throw std::logic_error("a program is already running in this session");
    // The environment is built from scratch: DISPLAY first, then each listed variable the test
    // process has, then the caller's extra entries last.
    std::vector<std::string> environment{"DISPLAY=" + display_name()};
    for (const char* name :
         {"PATH", "HOME", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS"}) {
        if (const char* value = std::getenv(name))
            environment.push_back(name + ("=" + std::string(value)));
    }
    environment.insert(environment.end(), extra_environment.begin(), extra_environment.end());
    Descriptor out = open_for_writing(work_directory() / "stdout.txt");
    Descriptor err = open_for_writing(work_directory() / "stderr.txt");
    parts_->program.emplace(Launch{command, environment, out.get(), err.get()});
}

void X11Session::start_window_manager() {
    // A second call does nothing.
    if (parts_->window_manager) return;
    Descriptor log = open_for_writing(work_directory() / "openbox.log");
    std::vector<std::string> environment{"DISPLAY=" + display_name()};
    if (const char* path = std::getenv("PATH")) environment.push_back("PATH=" + std::string(path));
    // HOME points at the work directory, keeping openbox's files out of the user's own home.
    environment.push_back("HOME=" + work_directory().string());
    // openbox runs its startup command once it manages the screen; a window mapped earlier,
    // while it still starts, can be left unmanaged.
    const auto ready = work_directory() / "openbox-ready";
    parts_->window_manager.emplace(Launch{
        {"openbox", "--startup", "touch " + ready.string()}, environment, log.get(), log.get()});
    // Waits up to screen_timeout for the file that the startup command creates.
    const bool managed = wait_until([&] { return std::filesystem::exists(ready); }, screen_timeout);
    if (!managed) throw std::runtime_error("openbox did not start");
}

WindowId X11Session::root_window() {
    return DefaultRootWindow(parts_->connection.get());
}

void X11Session::set_resources(const std::string& resources) {
    Display* display = parts_->connection.get();
    // PropModeReplace replaces the whole property with these bytes; XSync makes sure it is set
    // before a program started afterwards reads it.
    XChangeProperty(display, DefaultRootWindow(display),
                    parts_->connection.atom("RESOURCE_MANAGER"), XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(resources.data()),
                    static_cast<int>(resources.size()));
    XSync(display, False);
}

void X11Session::set_screen_saver_timeout(int seconds) {
    Display* display = parts_->connection.get();
    // Timeout and cycle interval both get the value; 0 switches the screen saver off.
    XSetScreenSaver(display, seconds, seconds, DefaultBlanking, DefaultExposures);
    XSync(display, False);
}

int X11Session::screen_saver_timeout() {
    int timeout = 0, interval = 0, blanking = 0, exposures = 0;
    XGetScreenSaver(parts_->connection.get(), &timeout, &interval, &blanking, &exposures);
    return timeout;
}

bool X11Session::screen_saver_showing() {
    Display* display = parts_->connection.get();
    XScreenSaverInfo* info = XScreenSaverAllocInfo();
    // A failed query counts as not showing.
    const bool showing = XScreenSaverQueryInfo(display, DefaultRootWindow(display), info) &&
                         info->state == ScreenSaverOn;
    XFree(info);
    return showing;
}

bool X11Session::program_running() {
    // False both before a program was started and after it ended.
    return parts_->program && !parts_->program->finished();
}

std::optional<int> X11Session::wait_for_exit(Milliseconds timeout) {
    if (!parts_->program) throw std::logic_error("no program was started");
    return parts_->program->wait_for_exit(timeout);
}

int X11Session::program_pid() const {
    if (!parts_->program) throw std::logic_error("no program was started");
    return parts_->program->pid();
}

void X11Session::end_server(int signal_number) {
    // Closing the connection before the signal means no request of this process is outstanding
    // when the server dies.
    parts_->connection.close();
    parts_->server.send_signal(signal_number);
}

std::string X11Session::captured_stdout() const {
    return read_file(work_directory() / "stdout.txt");
}

std::string X11Session::captured_stderr() const {
    return read_file(work_directory() / "stderr.txt");
}

WindowId X11Session::find_window(const std::string& title, Milliseconds timeout) {
    Display* display = parts_->connection.get();
    // found stays 0 when wait_until times out, so its result is not needed. Each poll walks the
    // whole window tree again.
    WindowId found = 0;
    wait_until(
        [&] {
            for (const WindowId window : titled_windows()) {
                if (wm_name(display, window) == title || net_wm_name(display, window) == title) {
                    found = window;
                    return true;
                }
            }
            return false;
        },
        timeout);
    return found;
}

std::vector<WindowId> X11Session::titled_windows() {
    Display* display = parts_->connection.get();
    std::vector<WindowId> titled;
    // Depth-first walk with an explicit stack. A window that disappears mid-walk makes XQueryTree
    // fail and is skipped, and the error handler keeps that failure from ending the process.
    std::vector<Window> pending{DefaultRootWindow(display)};
    while (!pending.empty()) {
        const Window parent = pending.back();
        pending.pop_back();
        Window root = 0, parent_of_parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, parent, &root, &parent_of_parent, &children, &count)) continue;
        for (unsigned int i = 0; i < count; ++i) {
            // Children are queued before the check, so windows under an unviewable or untitled
            // parent are still visited.
            pending.push_back(children[i]);
            if (window_viewable(children[i]) && !window_title(children[i]).empty()) {
                titled.push_back(children[i]);
            }
        }
        if (children) XFree(children);
    }
    return titled;
}

std::string X11Session::window_title(WindowId window) {
    Display* display = parts_->connection.get();
    std::string title = net_wm_name(display, window);
    return title.empty() ? wm_name(display, window) : title;
}

bool X11Session::window_viewable(WindowId window) {
    XWindowAttributes attributes;
    // IsViewable requires the window and all its ancestors to be mapped.
    return XGetWindowAttributes(parts_->connection.get(), window, &attributes) &&
           attributes.map_state == IsViewable;
}

WindowId X11Session::focused_window() {
    Window focus = 0;
    int revert_to = 0;
    // The result may be PointerRoot or None rather than a real window.
    XGetInputFocus(parts_->connection.get(), &focus, &revert_to);
    return focus;
}

std::optional<Geometry> X11Session::client_geometry(WindowId window) {
    Display* display = parts_->connection.get();
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) return std::nullopt;
    int x = 0, y = 0;
    Window child = 0;
    // The client origin (0, 0) is translated to root coordinates, so the position includes any
    // offset a window manager's frame adds.
    if (!XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child)) {
        return std::nullopt;
    }
    return Geometry{x, y, attributes.width, attributes.height};
}

Geometry X11Session::screen_geometry() {
    Display* display = parts_->connection.get();
    const int screen = DefaultScreen(display);
    return Geometry{0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)};
}

std::optional<Picture> X11Session::grab(WindowId window) {
    Display* display = parts_->connection.get();
    XWindowAttributes attributes;
    // XGetImage fails with BadMatch on a window that is not viewable, so that case returns early.
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable) {
        return std::nullopt;
    }
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (!image) return std::nullopt;
    std::vector<Rgb> pixels;
    pixels.reserve(static_cast<std::size_t>(attributes.width) *
                   static_cast<std::size_t>(attributes.height));
    // Pixels are pushed row by row, the same order Picture::at reads them in.
    for (int y = 0; y < attributes.height; ++y) {
        for (int x = 0; x < attributes.width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            pixels.push_back({channel(pixel, image->red_mask), channel(pixel, image->green_mask),
                              channel(pixel, image->blue_mask)});
        }
    }
    XDestroyImage(image);
    return Picture(attributes.width, attributes.height, std::move(pixels));
}

bool X11Session::wait_for_picture(WindowId window, const std::function<bool(const Picture&)>& shows,
                                  Milliseconds timeout) {
    return wait_until(
        [&] {
            // A fresh picture is taken on each poll; a window that cannot be grabbed counts as not
            // showing yet.
            const auto picture = grab(window);
            return picture && shows(*picture);
        },
        timeout);
}

void X11Session::press_key(KeySymbol key, std::initializer_list<KeySymbol> held) {
    // Modifiers go down in the given order and come up in reverse: with {Shift, Alt} the order is
    // Shift down, Alt down, key down, key up, Alt up, Shift up.
    for (const KeySymbol modifier : held) send_key_event(modifier, true);
    send_key_event(key, true);
    send_key_event(key, false);
    for (const KeySymbol modifier : held | std::views::reverse) send_key_event(modifier, false);
    // The events are only buffered until this sync sends them all and waits for the server.
    sync();
}

void X11Session::send_key_event(KeySymbol key, bool down) {
    Display* display = parts_->connection.get();
    const KeyCode code = XKeysymToKeycode(display, key);
    // Nothing is sent for a keysym with no key in the map.
    if (code == 0) throw std::invalid_argument("the keyboard map has no key for this keysym");
    // CurrentTime means no delay; the event waits in Xlib's buffer until a later sync or flush.
    XTestFakeKeyEvent(display, code, down ? True : False, CurrentTime);
}

void X11Session::sync() {
    XSync(parts_->connection.get(), False);
}

void X11Session::set_auto_repeat(Milliseconds delay, Milliseconds interval) {
    Display* display = parts_->connection.get();
    XAutoRepeatOn(display);
    // Both values are passed in milliseconds, as Xkb takes them: a delay of 500 and an interval of
    // 30 repeat after half a second, then about 33 times a second.
    XkbSetAutoRepeatRate(display, XkbUseCoreKbd, static_cast<unsigned>(delay.count()),
                         static_cast<unsigned>(interval.count()));
    XSync(display, False);
}

void X11Session::send_close_request(WindowId window) {
    Display* display = parts_->connection.get();
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = parts_->connection.atom("WM_PROTOCOLS");
    // This follows ICCCM: data.l[0] is the protocol atom and data.l[1] a timestamp.
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(parts_->connection.atom("WM_DELETE_WINDOW"));
    event.xclient.data.l[1] = CurrentTime;
    // With no event mask and propagate False, the event goes to the client that selected no mask
    // on the window, which is the window's creator.
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
}

void X11Session::expose_window(WindowId window) {
    Display* display = parts_->connection.get();
    // A width and height of 0 mean to the window's edges; True makes the server send Expose events
    // for the area.
    XClearArea(display, window, 0, 0, 0, 0, True);
    XSync(display, False);
}

void X11Session::focus_window(WindowId window) {
    // RevertToPointerRoot gives focus back to the pointer's root if this window later becomes
    // unviewable.
    XSetInputFocus(parts_->connection.get(), window, RevertToPointerRoot, CurrentTime);
    XSync(parts_->connection.get(), False);
}

}  // namespace e2e
