// A fixed amount of the work that the key trace's stages lie on, for counting its instructions:
// rounds of the drawing loop's pass (six drawing operations, then a look for a key), a key
// queued and read every fourth round, and the window's pass taking the picture. Built twice,
// with the trace and without it, and run under callgrind, it tells what the trace costs when it
// is off, in instructions, which the machine's load does not change.
// Usage: trace_off_workload <rounds>
#include <array>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "screen/backend.h"
#include "screen/facility.h"
#include "screen/screen.h"

namespace {

// A backend that shows nothing: the window's pass is made by the workload itself.
class SilentBackend final : public screen::Backend {
public:
    void beep() override {}
    void close() override {}
};

constexpr char full_block = static_cast<char>(219);
constexpr std::string_view one_block(&full_block, 1);

}  // namespace

// The platform's backends are left out of the workload: it opens the silent one.
std::unique_ptr<screen::Backend> screen::open_platform_backend() {
    return std::make_unique<SilentBackend>();
}

int main(int argc, char** argv) {
    const long rounds = argc > 1 ? std::atol(argv[1]) : 0;
    if (rounds <= 0) return 2;
    open_screen();
    TextScreen::Picture shown{};
    const std::array<std::string, 1> key{"x"};
    long keys_read = 0;
    for (long round = 0; round < rounds; ++round) {
        set_colour(8);
        move_to(12, 40);
        print_text(one_block);
        set_colour(15);
        move_to(12, 40);
        print_text(one_block);
        if (round % 4 == 0) screen::queue_keys(key);
        if (!read_key().empty()) ++keys_read;
        screen::take_picture_changes(shown);
    }
    // Every key queued was read, or the rounds did not do the work they count.
    end_program(keys_read == (rounds + 3) / 4 ? 0 : 1);
}
