// The cost of the screen operations and of showing the whole picture, each measured beside a
// baseline in the same run (a memset or memcpy of as many bytes, or a bare lock and unlock), so
// that the ratios say how much the facility adds to the work it cannot avoid.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench/summary.h"
#include "screen/facility.h"
#include "screen/model/palette.h"
#include "screen/model/text_screen.h"
#include "screen/picture_scaling.h"
#include "screen/pixel_colours.h"
#include "screen/screen.h"

namespace {

constexpr std::size_t picture_bytes = std::size_t{screen_width} * screen_height;
constexpr std::size_t argb_bytes = picture_bytes * sizeof(std::uint32_t);
constexpr char full_block = static_cast<char>(219);
constexpr std::string_view one_block(&full_block, 1);
constexpr int pencil_row = 12;
constexpr int pencil_column = 40;
constexpr int pencil_flicker_colour = 8;
constexpr int pencil_colour = 15;

// A backend that shows nothing, so that the operations run alone with their lock.
class SilentBackend final : public screen::Backend {
public:
    void beep() override {}
    void close() override {}
};

std::unique_ptr<screen::Backend> open_silent_backend() {
    return std::make_unique<SilentBackend>();
}

// Where a full-window pass sends the picture: a real window when SDL can open one (as the game
// does, through the window surface), otherwise a plain surface of the window's size.
struct WindowTarget {
    SDL_Window* window = nullptr;
    SDL_Surface* offscreen = nullptr;
    screen::PixelColours colours{};
    // The window thread's copy of the picture.
    TextScreen::Picture shown{};

    SDL_Surface* surface() const { return window ? SDL_GetWindowSurface(window) : offscreen; }
};

WindowTarget* target = nullptr;

bool open_target(WindowTarget& t) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(SDL_INIT_VIDEO) == 0) {
        t.window = SDL_CreateWindow("dessin-bench", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    screen_width, screen_height, SDL_WINDOW_SHOWN);
    }
    if (!t.window || !SDL_GetWindowSurface(t.window)) {
        t.offscreen = SDL_CreateRGBSurfaceWithFormat(0, screen_width, screen_height, 32,
                                                     SDL_PIXELFORMAT_RGB888);
        if (!t.offscreen) return false;
    }
    const SDL_PixelFormat* format = t.surface()->format;
    if (format->BytesPerPixel != 4) return false;
    for (std::size_t i = 0; i < palette.size(); ++i) {
        t.colours[i] = SDL_MapRGB(format, palette[i].red, palette[i].green, palette[i].blue);
    }
    // Let the window be mapped and exposed before anything is timed.
    for (int i = 0; i < 20; ++i) {
        SDL_PumpEvents();
        SDL_Delay(10);
    }
    return true;
}

// The colour numbers into the window's pixels, as the window thread does for the changed rows.
void convert_picture(const WindowTarget& t) {
    SDL_Surface* surface = t.surface();
    for (int y = 0; y < screen_height; ++y) {
        auto* out = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(surface->pixels) +
                                                     y * surface->pitch);
        screen::colour_pixels(t.shown.data() + y * screen_width, screen_width, t.colours, out);
    }
}

SDL_Rect whole_picture() {
    return {0, 0, screen_width, screen_height};
}

void memset_picture(benchmark::State& state) {
    std::vector<std::uint8_t> picture(picture_bytes);
    int value = 0;
    for (auto _ : state) {
        std::memset(picture.data(), value++ & 15, picture.size());
        benchmark::DoNotOptimize(picture.data());
        benchmark::ClobberMemory();
    }
}

void clear_screen_operation(benchmark::State& state) {
    for (auto _ : state) {
        clear_screen();
        benchmark::ClobberMemory();
    }
}

void lock_and_unlock(benchmark::State& state) {
    auto& lock = screen::facility().lock;
    for (auto _ : state) {
        lock.lock();
        benchmark::ClobberMemory();
        lock.unlock();
    }
}

// One glyph per call; a move back to the row's start every 80 glyphs keeps it from scrolling.
void print_text_one_glyph(benchmark::State& state) {
    int printed_in_row = 0;
    move_to(pencil_row, 1);
    for (auto _ : state) {
        print_text(one_block);
        if (++printed_in_row == text_columns) {
            move_to(pencil_row, 1);
            printed_in_row = 0;
        }
    }
}

// The seven operations of one pass of the drawing loop: the pencil drawn grey, then in its
// colour, then the keyboard polled.
void one_drawing_loop_pass() {
    set_colour(pencil_flicker_colour);
    move_to(pencil_row, pencil_column);
    print_text(one_block);
    set_colour(pencil_colour);
    move_to(pencil_row, pencil_column);
    print_text(one_block);
    benchmark::DoNotOptimize(read_key());
}

void drawing_loop_pass(benchmark::State& state) {
    for (auto _ : state) one_drawing_loop_pass();
}

// The drawing loop run on a thread of its own for as long as this lives, as fast as it goes, as
// the game's main thread runs it beside the window thread.
class SpinningDrawingLoop {
public:
    SpinningDrawingLoop()
        : thread_([this] {
              while (!stop_.load(std::memory_order_relaxed)) {
                  one_drawing_loop_pass();
                  passes_.fetch_add(1, std::memory_order_relaxed);
              }
          }) {}
    ~SpinningDrawingLoop() {
        stop_.store(true, std::memory_order_relaxed);
        thread_.join();
    }
    SpinningDrawingLoop(const SpinningDrawingLoop&) = delete;
    SpinningDrawingLoop& operator=(const SpinningDrawingLoop&) = delete;

    // Returns once the loop has gone twice more through its operations: it runs again, as it
    // always does when a window pass begins, 10 ms after the last one.
    void wait_until_running() const {
        const auto start = passes_.load(std::memory_order_relaxed);
        while (passes_.load(std::memory_order_relaxed) - start < 2) {
        }
    }

private:
    std::atomic<bool> stop_{false};
    std::atomic<std::uint64_t> passes_{0};
    std::thread thread_;
};

void memcpy_argb_picture(benchmark::State& state) {
    std::vector<std::uint8_t> from(argb_bytes, 1);
    std::vector<std::uint8_t> to(argb_bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), argb_bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}

void full_window_convert(benchmark::State& state) {
    for (auto _ : state) {
        convert_picture(*target);
        benchmark::ClobberMemory();
    }
}

// Every row of a picture of changing colours into 32-bit pixels at a scale: at 100 % as the
// window thread converts into the window, elsewhere through the scaler at the size the scale
// gives. Into memory only, so that the show, which the display server does, plays no part.
void convert_at_percent(benchmark::State& state, int percent) {
    const screen::DisplayScale scale = screen::scale_of_dpi(96 * percent / 100);
    const screen::PixelSize size = screen::scaled_picture_size(scale);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size.width) *
                                      static_cast<std::size_t>(size.height));
    TextScreen::Picture picture{};
    for (std::size_t i = 0; i < picture.size(); ++i) {
        picture[i] = static_cast<std::uint8_t>((i / 8 + i / (8 * screen_width)) % 16);
    }
    screen::PictureScaler scaler(size);
    const auto pitch = static_cast<std::ptrdiff_t>(size.width * sizeof(std::uint32_t));
    for (auto _ : state) {
        if (percent == 100) {
            for (int y = 0; y < screen_height; ++y) {
                screen::colour_pixels(picture.data() + y * screen_width, screen_width,
                                      target->colours, pixels.data() + y * screen_width);
            }
        } else {
            scaler.draw(picture, {0, screen_height}, target->colours,
                        reinterpret_cast<std::uint8_t*>(pixels.data()), pitch);
        }
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
}

void convert_at_100(benchmark::State& state) {
    convert_at_percent(state, 100);
}

void convert_at_150(benchmark::State& state) {
    convert_at_percent(state, 150);
}

void convert_at_200(benchmark::State& state) {
    convert_at_percent(state, 200);
}

// A memcpy of as many bytes as the picture has at 200 %.
void memcpy_argb_picture_at_200(benchmark::State& state) {
    const std::size_t bytes = argb_bytes * 4;
    std::vector<std::uint8_t> from(bytes, 1);
    std::vector<std::uint8_t> to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}

// What the window thread does when every row changed: take the whole picture from the last
// operation's copy, convert it into the window, and show it. A clear, untimed, changes every row
// before each pass.
//
// Beside a spinning drawing loop, the loop is let run again between passes, untimed, as it does
// in the game in the 10 ms between two passes.
void time_full_window_passes(benchmark::State& state, const SpinningDrawingLoop* loop) {
    if (!target->window) state.SetLabel("no window: convert into a surface only");
    for (auto _ : state) {
        state.PauseTiming();
        clear_screen();
        if (loop) loop->wait_until_running();
        state.ResumeTiming();
        screen::take_picture_changes(target->shown);
        convert_picture(*target);
        SDL_Rect place = whole_picture();
        if (target->window) SDL_UpdateWindowSurfaceRects(target->window, &place, 1);
        benchmark::ClobberMemory();
    }
}

void full_window_pass(benchmark::State& state) {
    time_full_window_passes(state, nullptr);
}

// A bare round trip to the X server, which every show ends with: SDL waits until the server has
// copied the pixels.
void x_round_trip(benchmark::State& state) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!target->window || !SDL_GetWindowWMInfo(target->window, &info) ||
        info.subsystem != SDL_SYSWM_X11) {
        state.SkipWithError("no X11 window");
        return;
    }
    for (auto _ : state) XSync(info.info.x11.display, False);
}

// Showing the whole window alone, the part the X server does: the floor of a full-window pass.
void full_window_show(benchmark::State& state) {
    if (!target->window) {
        state.SkipWithError("no window to show");
        return;
    }
    for (auto _ : state) {
        SDL_Rect place = whole_picture();
        SDL_UpdateWindowSurfaceRects(target->window, &place, 1);
    }
}

// The same four, with the drawing loop spinning on the other core as in the game. That core is
// then never idle, and on a virtual machine waking an idle core is what a round trip to the X
// server mostly costs.
void memcpy_argb_picture_loop_spinning(benchmark::State& state) {
    SpinningDrawingLoop loop;
    memcpy_argb_picture(state);
}

void full_window_pass_loop_spinning(benchmark::State& state) {
    SpinningDrawingLoop loop;
    time_full_window_passes(state, &loop);
}

void full_window_show_loop_spinning(benchmark::State& state) {
    SpinningDrawingLoop loop;
    full_window_show(state);
}

void x_round_trip_loop_spinning(benchmark::State& state) {
    SpinningDrawingLoop loop;
    x_round_trip(state);
}

// Prints the usual table, and keeps each benchmark's median real time for the ratios.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    RecordingReporter() : ConsoleReporter(OO_None) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
            median_ns[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
    }
    std::map<std::string, double> median_ns;
};

void register_all() {
    const auto add = [](const char* name, void (*function)(benchmark::State&)) {
        benchmark::RegisterBenchmark(name, function)
            ->Unit(benchmark::kNanosecond)
            ->UseRealTime()
            ->MinTime(0.2)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
    };
    add("memset_picture", memset_picture);
    add("clear_screen", clear_screen_operation);
    add("lock_and_unlock", lock_and_unlock);
    add("print_text_one_glyph", print_text_one_glyph);
    add("drawing_loop_pass", drawing_loop_pass);
    add("memcpy_argb_picture", memcpy_argb_picture);
    add("full_window_convert", full_window_convert);
    add("convert_at_100", convert_at_100);
    add("convert_at_150", convert_at_150);
    add("convert_at_200", convert_at_200);
    add("memcpy_argb_picture_at_200", memcpy_argb_picture_at_200);
    add("full_window_pass", full_window_pass);
    add("full_window_show", full_window_show);
    add("x_round_trip", x_round_trip);
    add("memcpy_argb_picture_loop_spinning", memcpy_argb_picture_loop_spinning);
    add("full_window_pass_loop_spinning", full_window_pass_loop_spinning);
    add("full_window_show_loop_spinning", full_window_show_loop_spinning);
    add("x_round_trip_loop_spinning", x_round_trip_loop_spinning);
}

}  // namespace

int main(int argc, char** argv) {
    screen::set_backend_opener(open_silent_backend);
    open_screen();
    WindowTarget window_target;
    if (!open_target(window_target)) {
        std::fprintf(stderr, "cannot create the SDL surfaces: %s\n", SDL_GetError());
        return 1;
    }
    target = &window_target;

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    register_all();
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    auto& ns = reporter.median_ns;
    std::FILE* out = stdout;
    for (const auto& [name, time_ns] : ns) print_result(out, name + "_ns", time_ns);
    print_result(out, "clear_screen_over_memset", ns["clear_screen"] / ns["memset_picture"]);
    print_result(out, "print_text_one_glyph_over_lock",
                 ns["print_text_one_glyph"] / ns["lock_and_unlock"]);
    print_result(out, "drawing_loop_pass_over_lock",
                 ns["drawing_loop_pass"] / ns["lock_and_unlock"]);
    print_result(out, "full_window_pass_over_memcpy",
                 ns["full_window_pass"] / ns["memcpy_argb_picture"]);
    // Per device pixel: 200 % has four times the pixels of 100 %, 150 % 2.25 times.
    print_result(out, "convert_at_200_per_pixel_over_100",
                 ns["convert_at_200"] / 4 / ns["convert_at_100"]);
    print_result(out, "convert_at_150_per_pixel_over_100",
                 ns["convert_at_150"] / 2.25 / ns["convert_at_100"]);
    print_result(out, "convert_at_100_over_memcpy",
                 ns["convert_at_100"] / ns["memcpy_argb_picture"]);
    print_result(out, "convert_at_200_over_memcpy",
                 ns["convert_at_200"] / ns["memcpy_argb_picture_at_200"]);
    // Without a window these are skipped, and have no time to compare.
    for (const std::string name : {"full_window_show", "x_round_trip"}) {
        if (ns.contains(name)) {
            print_result(out, name + "_over_memcpy", ns[name] / ns["memcpy_argb_picture"]);
        }
    }
    for (const std::string name : {"full_window_pass", "full_window_show", "x_round_trip"}) {
        if (ns.contains(name + "_loop_spinning")) {
            print_result(out, name + "_loop_spinning_over_memcpy",
                         ns[name + "_loop_spinning"] / ns["memcpy_argb_picture_loop_spinning"]);
        }
    }

    if (window_target.offscreen) SDL_FreeSurface(window_target.offscreen);
    if (window_target.window) SDL_DestroyWindow(window_target.window);
    SDL_Quit();
    end_program(0);
}
