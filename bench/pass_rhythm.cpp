// The rhythm of the window's passes while the drawing loop spins at full speed: opens the real
// window, runs the game's own drawing loop, and records when each pass starts for a while.
// Prints the intervals' percentiles and how many passes the drawing loop made, then ends the
// loop with Escape as a user would.
#ifdef _WIN32
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdio>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "bench/summary.h"
#include "drawing/drawing_board.h"
#include "screen/facility.h"
#include "screen/screen.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto warm_up = std::chrono::seconds(1);
constexpr auto recording = std::chrono::seconds(10);

std::uint64_t key_reads() {
    return screen::facility().key_reads;
}

std::vector<double> intervals_ms(const std::vector<Clock::time_point>& times) {
    std::vector<double> intervals;
    for (std::size_t i = 1; i < times.size(); ++i) {
        intervals.push_back(
            std::chrono::duration<double, std::milli>(times[i] - times[i - 1]).count());
    }
    return intervals;
}

// Runs beside the drawing loop: records, reports to out, then queues Escape.
void measure(std::FILE* out) {
    std::this_thread::sleep_for(warm_up);
    const auto reads_before = key_reads();
    const auto started = Clock::now();
    screen::pass_log().start();
    std::this_thread::sleep_for(recording);
    const auto starts = screen::pass_log().stop();
    const auto reads = key_reads() - reads_before;
    const std::chrono::duration<double> elapsed = Clock::now() - started;

    if (starts.size() < 2) std::fprintf(out, "no pass was recorded: is there a window?\n");
    print_summary(out, "pass_interval", summarise(intervals_ms(starts)));
    print_result(out, "drawing_loop_passes_per_s", static_cast<double>(reads) / elapsed.count());
    std::fclose(out);

    const std::string escape(1, escape_character);
    screen::queue_keys(std::span(&escape, 1));
}

// The window may silence standard output while it is open; the figures go to a copy of it.
std::FILE* copy_of_standard_output() {
#ifdef _WIN32
    return _fdopen(_dup(_fileno(stdout)), "w");
#else
    return fdopen(fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3), "w");
#endif
}

}  // namespace

int main() {
    std::FILE* out = copy_of_standard_output();
    if (!out) return 1;
    open_screen();
    clear_board();
    pencil = {12, 40, 1, 15};
    std::thread measurer(measure, out);
    measurer.detach();
    run_drawing_loop();
}
