// The time from a key press to its pixels, measured from outside in a running X server: starts
// the game, passes its information screens, then presses keys through XTEST at irregular
// intervals and reads the pencil's new cell with XGetImage until it changes. Then the game's
// window thread CPU share while only the pencil flickers and its resident memory, from /proc.
// Then the same latency for xterm echoing a typed character, as the anchor. With --keys-only the
// CPU share and the memory are left out.
// The game traces its keys into a file (DESSIN_KEY_TRACE) that the probe reads once the game has
// ended: for each stage of a key's way, the time since the stage before it, and the full way of
// the five slowest keys, so that a slow key names where it waited.
// When DESSIN_KEY_TIMES names a file, the probe adds to it each shown key's press and sight, for
// bench/sched_trace.sh to find them in the kernel's trace.
// The Windows build under Wine notes its times on Wine's clock, the raw monotonic one, which drifts
// away from the probe's as the system's clock is steered: with --raw-clock the probe brings them
// to its own.
// Usage: latency_probe <game> [samples] [--keys-only] [--raw-clock]; DISPLAY names the server.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/summary.h"
#include "screen/key_trace.h"

namespace {

using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::milliseconds;

constexpr int default_samples = 300;
constexpr Milliseconds effect_timeout{1'000};  // a key without effect by then is a timeout
// A key that timed out must still show by then, or the probe no longer knows where the pencil is.
constexpr Milliseconds late_effect_timeout{10'000};
constexpr auto poll_pause = std::chrono::microseconds(500);
constexpr int min_gap_ms = 30;
constexpr int max_gap_ms = 80;
constexpr Milliseconds window_timeout{20'000};
constexpr Milliseconds screen_timeout{1'500};
constexpr int max_screens_before_board = 6;
constexpr Milliseconds restore_timeout{2'000};
constexpr auto cpu_share_period = std::chrono::seconds(5);
constexpr auto drawing_before_memory = std::chrono::seconds(10);
constexpr Milliseconds focus_settle_time{300};

constexpr int cell_width_px = 8;
constexpr int cell_height_px = 14;
constexpr int board_rows = 25;
constexpr int board_columns = 80;
constexpr int start_row = 12;
constexpr int start_column = 40;
constexpr unsigned long white = 0xffffff;
constexpr const char* window_thread_name = "dessin-window";
constexpr const char* anchor_title = "dessin-anchor";

double elapsed_ms(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

bool wait_until(const std::function<bool()>& condition, Milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (!condition()) {
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(poll_pause);
    }
    return true;
}

// A child process with its output thrown away; it dies with the probe and is ended with it.
class Child {
public:
    explicit Child(const std::vector<std::string>& arguments) {
        std::vector<char*> argv;
        for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        const pid_t parent = getpid();
        pid_ = fork();
        if (pid_ < 0) throw std::runtime_error("cannot fork");
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent) _exit(126);
            const int null_fd = open("/dev/null", O_RDWR);
            dup2(null_fd, STDIN_FILENO);
            dup2(null_fd, STDOUT_FILENO);
            dup2(null_fd, STDERR_FILENO);
            execvp(argv[0], argv.data());
            _exit(127);
        }
    }
    ~Child() {
        if (!status_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return pid_; }

    std::optional<int> wait_for_exit(Milliseconds timeout) {
        wait_until(
            [this] {
                int status = 0;
                if (waitpid(pid_, &status, WNOHANG) == pid_) status_ = status;
                return status_.has_value();
            },
            timeout);
        return status_;
    }

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

struct Region {
    int x, y, width, height;
};

Region cell_region(int row, int column) {
    return {cell_width_px * (column - 1), cell_height_px * (row - 1), cell_width_px,
            cell_height_px};
}

int ignore_x_error(Display*, XErrorEvent*) {
    return 0;
}

// One connection to the X server: finds windows, reads pixels as 0xRRGGBB, sends keys.
class XConnection {
public:
    XConnection() {
        XSetErrorHandler(ignore_x_error);
        display_ = XOpenDisplay(nullptr);
        if (!display_) throw std::runtime_error("cannot open the display named by DISPLAY");
        int event_base = 0, error_base = 0, major = 0, minor = 0;
        if (!XTestQueryExtension(display_, &event_base, &error_base, &major, &minor)) {
            throw std::runtime_error("the X server has no XTEST extension");
        }
        // A held key must not repeat while the probe is busy between its press and release.
        XAutoRepeatOff(display_);
        XSync(display_, False);
    }
    ~XConnection() { XCloseDisplay(display_); }
    XConnection(const XConnection&) = delete;
    XConnection& operator=(const XConnection&) = delete;

    // The first viewable top-level window with this WM_NAME, or 0 when none came in time.
    Window find_window(const std::string& title) {
        Window found = 0;
        wait_until(
            [&] {
                Window root = 0, parent = 0;
                Window* children = nullptr;
                unsigned int count = 0;
                if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children,
                                &count)) {
                    return false;
                }
                for (unsigned int i = 0; i < count && !found; ++i) {
                    char* name = nullptr;
                    XWindowAttributes attributes;
                    if (XGetWindowAttributes(display_, children[i], &attributes) &&
                        attributes.map_state == IsViewable &&
                        XFetchName(display_, children[i], &name) && name && title == name) {
                        found = children[i];
                    }
                    if (name) XFree(name);
                }
                if (children) XFree(children);
                return found != 0;
            },
            window_timeout);
        return found;
    }

    std::optional<Region> window_area(Window window) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display_, window, &attributes)) return std::nullopt;
        return Region{0, 0, attributes.width, attributes.height};
    }

    // The region's pixels as 0xRRGGBB, row by row; empty when the window cannot be read.
    std::vector<unsigned long> grab(Window window, Region region) {
        XImage* image =
            XGetImage(display_, window, region.x, region.y, static_cast<unsigned>(region.width),
                      static_cast<unsigned>(region.height), AllPlanes, ZPixmap);
        if (!image) return {};
        std::vector<unsigned long> pixels;
        pixels.reserve(static_cast<std::size_t>(region.width) * region.height);
        for (int y = 0; y < region.height; ++y) {
            for (int x = 0; x < region.width; ++x) {
                pixels.push_back(XGetPixel(image, x, y) & white);
            }
        }
        XDestroyImage(image);
        return pixels;
    }

    void focus(Window window) {
        XSetInputFocus(display_, window, RevertToParent, CurrentTime);
        XSync(display_, False);
    }

    // Clicks the middle of the window, as a user gives a window the focus where XSetInputFocus
    // alone is not enough (Wine, once another window had it).
    void click(Window window) {
        Window child = 0;
        int x = 0;
        int y = 0;
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display_, window, &attributes)) return;
        XTranslateCoordinates(display_, window, DefaultRootWindow(display_), attributes.width / 2,
                              attributes.height / 2, &x, &y, &child);
        XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
        XTestFakeButtonEvent(display_, 1, True, CurrentTime);
        XTestFakeButtonEvent(display_, 1, False, CurrentTime);
        XSync(display_, False);
    }

    // Presses and releases the key; returns once the server has taken both.
    void press(KeySym key) {
        const KeyCode code = XKeysymToKeycode(display_, key);
        if (code == 0) throw std::runtime_error("the keyboard map lacks a key the probe needs");
        XTestFakeKeyEvent(display_, code, True, CurrentTime);
        XTestFakeKeyEvent(display_, code, False, CurrentTime);
        XSync(display_, False);
    }

private:
    Display* display_ = nullptr;
};

bool all_pixels(const std::vector<unsigned long>& pixels, unsigned long colour) {
    return !pixels.empty() &&
           std::all_of(pixels.begin(), pixels.end(), [colour](auto p) { return p == colour; });
}

bool any_lit(const std::vector<unsigned long>& pixels) {
    return std::any_of(pixels.begin(), pixels.end(), [](auto p) { return p != 0; });
}

// The latencies of the samples that showed their effect, and how many did not in time.
struct Latencies {
    std::vector<double> shown_ms;
    // Each key of the game's: when it was pressed, and when its effect was seen (the press time
    // again for a key that timed out).
    std::vector<std::pair<Clock::time_point, Clock::time_point>> keys;
    int timeouts = 0;
    int resettled = 0;  // samples after which the region did not come back as it was
    std::vector<double> grab_ms;

    void report(std::FILE* out, const std::string& prefix) const {
        print_summary(out, prefix + "_latency", summarise(shown_ms));
        print_result(out, prefix + "_timeouts", timeouts);
        print_result(out, prefix + "_resettled", resettled);
        print_result(out, prefix + "_grab_p50_ms", summarise(grab_ms).p50_ms);
    }
};

// Adds "<kind> <n> <pressed> <seen>" for each key that showed its effect to the file that
// DESSIN_KEY_TIMES names, in seconds of the monotonic clock (the kernel trace's "mono").
void add_key_times(const char* kind, const Latencies& latencies) {
    const char* path = std::getenv("DESSIN_KEY_TIMES");
    if (!path || *path == '\0') return;
    std::ofstream file(path, std::ios::app);
    const auto seconds = [](Clock::time_point t) {
        return std::chrono::duration<double>(t.time_since_epoch()).count();
    };
    char line[96];
    for (std::size_t i = 0; i < latencies.keys.size(); ++i) {
        const auto [pressed, seen] = latencies.keys[i];
        if (seen == pressed) continue;
        std::snprintf(line, sizeof line, "%s %zu %.6f %.6f\n", kind, i, seconds(pressed),
                      seconds(seen));
        file << line;
    }
    if (!file) throw std::runtime_error("cannot write the keys' times");
}

// Presses the key, then reads the region until changed() holds; returns the milliseconds from
// just before the press to the end of the first read that showed it, or nothing on a timeout.
std::optional<double> time_key(
    XConnection& x, Window window, KeySym key, Region region,
    const std::function<bool(const std::vector<unsigned long>&)>& changed, Latencies& latencies) {
    const auto pressed = Clock::now();
    x.press(key);
    for (;;) {
        const auto before_grab = Clock::now();
        const auto pixels = x.grab(window, region);
        const auto after_grab = Clock::now();
        latencies.grab_ms.push_back(elapsed_ms(before_grab, after_grab));
        if (changed(pixels)) {
            latencies.keys.emplace_back(pressed, after_grab);
            return elapsed_ms(pressed, after_grab);
        }
        if (after_grab - pressed > effect_timeout) {
            latencies.keys.emplace_back(pressed, pressed);
            return std::nullopt;
        }
        std::this_thread::sleep_for(poll_pause);
    }
}

class Gaps {
public:
    void wait() { std::this_thread::sleep_for(Milliseconds(gap_ms_(random_))); }

private:
    std::mt19937 random_{std::random_device{}()};
    std::uniform_int_distribution<int> gap_ms_{min_gap_ms, max_gap_ms};
};

// Presses Return at each information screen until the board shows the white pencil at its
// starting cell. Return is ignored on the board, so one too many does no harm.
bool reach_board(XConnection& x, Window window) {
    const Region pencil = cell_region(start_row, start_column);
    for (int screen = 0; screen <= max_screens_before_board; ++screen) {
        if (wait_until([&] { return all_pixels(x.grab(window, pencil), white); }, screen_timeout)) {
            return true;
        }
        x.press(XK_Return);
    }
    return false;
}

// Moves the pencil (down, white) along a serpentine from its starting cell, so that every move
// enters a black cell: the new cell turns grey or white, whichever the flicker shows.
Latencies time_game_keys(XConnection& x, Window window, int samples) {
    Latencies latencies;
    Gaps gaps;
    int row = start_row, column = start_column, direction = 1;
    for (int sample = 0; sample < samples; ++sample) {
        KeySym key = direction > 0 ? XK_Right : XK_Left;
        int next_row = row, next_column = column + direction;
        if (next_column < 1 || next_column > board_columns) {
            key = XK_Down;
            next_row = row + 1;
            next_column = column;
            direction = -direction;
        }
        if (next_row > board_rows) throw std::runtime_error("too many samples for the board");
        const Region cell = cell_region(next_row, next_column);
        gaps.wait();
        if (any_lit(x.grab(window, cell))) {
            throw std::runtime_error("the pencil is not where the probe expects it");
        }
        const auto shown = time_key(x, window, key, cell, any_lit, latencies);
        if (shown) {
            latencies.shown_ms.push_back(*shown);
        } else {
            ++latencies.timeouts;
            if (!wait_until([&] { return any_lit(x.grab(window, cell)); }, late_effect_timeout)) {
                throw std::runtime_error("the game did not act on a key");
            }
        }
        row = next_row;
        column = next_column;
    }
    return latencies;
}

// Grabs the region until it stays the same for a while; returns that picture.
std::vector<unsigned long> settled(XConnection& x, Window window, Region region) {
    std::vector<unsigned long> last = x.grab(window, region);
    for (int same = 0; same < 5;) {
        std::this_thread::sleep_for(Milliseconds(50));
        auto now = x.grab(window, region);
        same = now == last ? same + 1 : 0;
        last = std::move(now);
    }
    return last;
}

// Types a letter into `xterm -e cat`, times its echo, then erases it with BackSpace and waits
// for the window to be as it was before the next sample.
Latencies time_anchor_keys(XConnection& x, Window window, int samples) {
    Latencies latencies;
    Gaps gaps;
    const auto area = x.window_area(window);
    if (!area) throw std::runtime_error("cannot read the anchor's window");
    auto blank = settled(x, window, *area);
    for (int sample = 0; sample < samples; ++sample) {
        gaps.wait();
        const auto shown = time_key(
            x, window, XK_a, *area,
            [&](const auto& pixels) { return !pixels.empty() && pixels != blank; }, latencies);
        if (shown) {
            latencies.shown_ms.push_back(*shown);
        } else {
            ++latencies.timeouts;
        }
        x.press(XK_BackSpace);
        if (!wait_until([&] { return x.grab(window, *area) == blank; }, restore_timeout)) {
            ++latencies.resettled;
            blank = settled(x, window, *area);
        }
    }
    return latencies;
}

// One key's way, on the monotonic clock that the game and the probe share: pressed, each stage
// the game noted, and seen.
struct KeyWay {
    Clock::time_point pressed;
    std::array<std::optional<Clock::time_point>, screen::key_stage_count> stages;
    Clock::time_point seen;
};

// The game's trace: one line per key, each stage in nanoseconds or "-".
std::vector<screen::KeyTrace::Entry> read_key_trace(const std::filesystem::path& file) {
    std::vector<screen::KeyTrace::Entry> entries;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        screen::KeyTrace::Entry entry;
        std::string word;
        for (std::size_t i = 0; i < entry.size() && words >> word; ++i) {
            if (word != "-")
                entry[i] = Clock::time_point(std::chrono::nanoseconds(std::stoll(word)));
        }
        entries.push_back(entry);
    }
    return entries;
}

// Moves times of the raw monotonic clock to the probe's: the two drift apart by a few parts in a
// million, so that one distance, taken now, holds for the whole run.
void to_probe_clock(std::vector<screen::KeyTrace::Entry>& entries) {
    timespec raw{};
    timespec steered{};
    clock_gettime(CLOCK_MONOTONIC_RAW, &raw);
    clock_gettime(CLOCK_MONOTONIC, &steered);
    const auto nanoseconds = [](const timespec& t) {
        return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
    };
    const auto distance = nanoseconds(steered) - nanoseconds(raw);
    for (auto& entry : entries) {
        for (auto& time : entry) {
            if (time) *time += distance;
        }
    }
}

// The probe's keys beside the game's traces: the keys timed are the last the game took before
// Escape, which ended it, so they are matched from the end. Keys that timed out are left out.
std::vector<KeyWay> key_ways(const Latencies& latencies,
                             const std::vector<screen::KeyTrace::Entry>& entries) {
    std::vector<KeyWay> ways;
    const std::size_t keys = latencies.keys.size();
    if (entries.size() < keys + 1) return ways;
    const std::size_t first = entries.size() - 1 - keys;
    for (std::size_t i = 0; i < keys; ++i) {
        const auto [pressed, seen] = latencies.keys[i];
        if (seen == pressed) continue;
        ways.push_back({pressed, entries[first + i], seen});
    }
    return ways;
}

constexpr const char* seen_stage_name = "seen";

// For each stage, the time from the stage noted before it (from the press for the first), and
// the way of the five slowest keys in milliseconds from their press.
void report_key_ways(std::FILE* out, const std::string& prefix, std::vector<KeyWay> ways) {
    std::array<std::vector<double>, screen::key_stage_count + 1> intervals;
    for (const KeyWay& way : ways) {
        auto before = way.pressed;
        for (std::size_t i = 0; i <= screen::key_stage_count; ++i) {
            const auto at = i < screen::key_stage_count ? way.stages[i] : std::optional{way.seen};
            if (!at) continue;
            intervals[i].push_back(elapsed_ms(before, *at));
            before = *at;
        }
    }
    for (std::size_t i = 0; i <= screen::key_stage_count; ++i) {
        const std::string name = i < screen::key_stage_count
                                     ? screen::key_stage_name(static_cast<screen::KeyStage>(i))
                                     : seen_stage_name;
        print_summary(out, prefix + "_stage_" + name, summarise(intervals[i]));
    }
    std::ranges::sort(ways, std::greater{},
                      [](const KeyWay& way) { return way.seen - way.pressed; });
    for (std::size_t k = 0; k < std::min<std::size_t>(5, ways.size()); ++k) {
        const KeyWay& way = ways[k];
        std::fprintf(out, "slowest %s %.2f ms:", prefix.c_str(), elapsed_ms(way.pressed, way.seen));
        for (std::size_t i = 0; i < screen::key_stage_count; ++i) {
            if (way.stages[i]) {
                std::fprintf(out, " %s %.2f",
                             screen::key_stage_name(static_cast<screen::KeyStage>(i)),
                             elapsed_ms(way.pressed, *way.stages[i]));
            }
        }
        std::fprintf(out, " %s %.2f\n", seen_stage_name, elapsed_ms(way.pressed, way.seen));
    }
}

std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Nanoseconds the thread has run: schedstat's first field, else utime + stime from stat.
double thread_cpu_ns(const std::filesystem::path& task) {
    std::istringstream schedstat(read_text(task / "schedstat"));
    double run_ns = 0;
    if (schedstat >> run_ns) return run_ns;
    const std::string stat = read_text(task / "stat");
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    double utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::stod(field);
        if (i == 15) stime = std::stod(field);
    }
    return (utime + stime) * 1e9 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

// The game's window thread: the one named for it, else the only thread besides the main one.
std::optional<std::filesystem::path> window_thread(pid_t pid) {
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    std::vector<std::filesystem::path> others;
    for (const auto& entry : std::filesystem::directory_iterator(tasks)) {
        if (entry.path().filename() == std::to_string(pid)) continue;
        if (trimmed(read_text(entry.path() / "comm")) == window_thread_name) return entry.path();
        others.push_back(entry.path());
    }
    if (others.size() == 1) return others.front();
    std::fprintf(stderr, "cannot tell the window thread among %zu threads\n", others.size());
    return std::nullopt;
}

// Per cent of one core used by each of the window thread and the main thread over a period.
void report_cpu_shares(std::FILE* out, pid_t pid) {
    const auto window = window_thread(pid);
    const std::filesystem::path main_task =
        "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid);
    const double window_before = window ? thread_cpu_ns(*window) : 0;
    const double main_before = thread_cpu_ns(main_task);
    const auto started = Clock::now();
    std::this_thread::sleep_for(cpu_share_period);
    const double window_after = window ? thread_cpu_ns(*window) : 0;
    const double main_after = thread_cpu_ns(main_task);
    const double period_ns = elapsed_ms(started, Clock::now()) * 1e6;
    print_result(out, "window_thread_cpu_percent",
                 window ? 100 * (window_after - window_before) / period_ns : std::nan(""));
    print_result(out, "main_thread_cpu_percent", 100 * (main_after - main_before) / period_ns);
}

void report_memory(std::FILE* out, pid_t pid) {
    std::istringstream status(read_text("/proc/" + std::to_string(pid) + "/status"));
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            print_result(out, "resident_memory_mib", std::stod(line.substr(6)) / 1024);
        }
    }
}

std::string base_name_without_extension(const std::string& path) {
    std::string name = std::filesystem::path(path).filename().string();
    if (const auto dot = name.find_last_of('.'); dot != std::string::npos) name.resize(dot);
    return name;
}

}  // namespace

int main(int argc, char** argv) try {
    bool keys_only = false;
    bool raw_clock = false;
    // The count of samples, when given, comes before the options.
    int samples = default_samples;
    int first_option = 2;
    if (argc >= 3 && std::string(argv[2]).rfind("--", 0) != 0) {
        char* end = nullptr;
        const long count = std::strtol(argv[2], &end, 10);
        samples = *end == '\0' && count > 0 && count <= std::numeric_limits<int>::max()
                      ? static_cast<int>(count)
                      : 0;
        first_option = 3;
    }
    bool known = argc >= 2 && samples > 0;
    for (int i = first_option; i < argc; ++i) {
        const std::string option = argv[i];
        keys_only = keys_only || option == "--keys-only";
        raw_clock = raw_clock || option == "--raw-clock";
        known = known && (option == "--keys-only" || option == "--raw-clock");
    }
    if (!known) {
        std::fprintf(stderr, "usage: %s <game> [samples] [--keys-only] [--raw-clock]\n", argv[0]);
        return 2;
    }
    const std::string game_path = std::filesystem::absolute(argv[1]).string();
    std::FILE* out = stdout;
    XConnection x;

    // The game inherits the request for its trace.
    char trace_name[] = "/tmp/dessin-key-trace-XXXXXX";
    const int trace_fd = mkstemp(trace_name);
    if (trace_fd < 0) throw std::runtime_error("cannot make the trace's file");
    close(trace_fd);
    const std::filesystem::path trace_file = trace_name;
    setenv("DESSIN_KEY_TRACE", trace_name, 1);
    Child game({game_path});
    unsetenv("DESSIN_KEY_TRACE");
    const Window game_window = x.find_window(base_name_without_extension(game_path));
    if (!game_window) throw std::runtime_error("the game's window did not appear");
    x.focus(game_window);
    if (!reach_board(x, game_window)) throw std::runtime_error("the board did not appear");
    const auto board_shown = Clock::now();
    std::fprintf(stderr, "game: %d keys...\n", samples);
    const Latencies game_keys = time_game_keys(x, game_window, samples);
    game_keys.report(out, "game");

    if (!keys_only) {
        std::fprintf(stderr, "game: CPU share and memory...\n");
        report_cpu_shares(out, game.pid());
        std::this_thread::sleep_until(board_shown + drawing_before_memory);
        report_memory(out, game.pid());
    }

    Child anchor({"xterm", "-T", anchor_title, "-geometry", "20x2+0+0", "-fa", "Monospace", "-fs",
                  "12", "-bg", "black", "-fg", "white", "+sb", "-e", "cat"});
    const Window anchor_window = x.find_window(anchor_title);
    if (!anchor_window) throw std::runtime_error("xterm's window did not appear");
    x.focus(anchor_window);
    std::fprintf(stderr, "xterm: %d keys...\n", samples);
    const Latencies anchor_keys = time_anchor_keys(x, anchor_window, samples);
    anchor_keys.report(out, "xterm");
    add_key_times("game", game_keys);
    add_key_times("xterm", anchor_keys);

    // Escape ends the game, which then writes its trace. Wine makes its window the active one
    // again only on a click once another window had the focus.
    x.focus(game_window);
    x.click(game_window);
    std::this_thread::sleep_for(focus_settle_time);
    x.press(XK_Escape);
    const auto status = game.wait_for_exit(Milliseconds(5'000));
    print_result(out, "game_exit_status", status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1);
    auto entries = read_key_trace(trace_file);
    if (raw_clock) to_probe_clock(entries);
    const auto ways = key_ways(game_keys, entries);
    std::filesystem::remove(trace_file);
    print_result(out, "game_traced_keys", static_cast<double>(ways.size()));
    report_key_ways(out, "game", ways);
    return 0;
} catch (const std::exception& error) {
    std::fprintf(stderr, "latency_probe: %s\n", error.what());
    return 1;
}
