#include "tests/unit/headless_program.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <span>
#include <stdexcept>

#include "drawing/drawing_board.h"
#include "screen/facility.h"
#include "screen/model/key_string.h"

namespace {

using namespace std::chrono_literals;

struct ProgramEnded {
    int status;
};

std::atomic<int> beep_count{0};
std::atomic<bool> ended{false};
std::atomic<int> end_status{-1};
// 1 while the program is to be held at its looks for a key; `held` while it is.
std::atomic<std::uint32_t> holding{0};
std::atomic<bool> held{false};

class HeadlessBackend final : public screen::Backend {
public:
    void beep() override { beep_count.fetch_add(1); }
    void close() override {}
    void at_key_look() override {
        while (holding.load() != 0) {
            held = true;
            holding.wait(1);
        }
        held = false;
    }
};

std::unique_ptr<screen::Backend> open_headless() {
    return std::make_unique<HeadlessBackend>();
}

[[noreturn]] void end_thread(int status) {
    throw ProgramEnded{status};
}

std::uint64_t key_reads() {
    return screen::facility().key_reads;
}

std::uint64_t line_key_checks() {
    return screen::facility().line_key_checks;
}

struct Counts {
    std::uint64_t key_reads;
    std::uint64_t line_key_checks;
};

Counts counts() {
    auto& f = screen::facility();
    std::lock_guard guard(f.lock);
    return {f.key_reads, f.line_key_checks};
}

// Pushes a key and returns the counts at that moment, with the program stopped between two
// operations, so that no look for a key is half done.
Counts push_key(const std::string& key) {
    auto& f = screen::facility();
    std::lock_guard guard(f.lock);
    screen::queue_keys(std::span(&key, 1));
    return {f.key_reads, f.line_key_checks};
}

const std::string enter = keys::character(keys::enter);

template <typename Condition>
void wait_until(Condition condition, const char* what) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error(what);
        std::this_thread::yield();
    }
}

}  // namespace

HeadlessProgram::HeadlessProgram(StartAt start_at) {
    beep_count = 0;
    holding = 0;
    ended = false;
    end_status = -1;
    screen::facility().key_reads = 0;
    screen::facility().line_key_checks = 0;
    screen::set_backend_opener(open_headless);
    screen::set_exit_function(end_thread);
    thread_ = std::thread([] {
        try {
            run_program();
        } catch (const ProgramEnded& end) {
            end_status = end.status;
            ended = true;
        }
    });
    // The notice's line read looks for a key only once the notice is printed.
    wait_until([] { return line_key_checks() >= 1; }, "the notice's prompt was never read");
    if (start_at == StartAt::notice_prompt) return;
    type(enter);
    type(enter);
    wait_for_board();
}

HeadlessProgram::~HeadlessProgram() {
    let_go();
    if (!ended) {
        // Return closes whichever information screen still waits; the drawing loop ignores it.
        wait_until(
            [] {
                auto& f = screen::facility();
                if (f.key_reads > 0) return true;
                if (f.keys.empty()) screen::queue_keys(std::span(&enter, 1));
                return false;
            },
            "the program never reached the drawing board");
        // Once the queue is empty and the loop has read twice more it is polling, so the
        // Escape below is read by a poll and not thrown away by a drain.
        wait_until([] { return screen::facility().keys.empty(); },
                   "the program stopped reading keys");
        wait_for_reads(2);
        const std::string escape(1, escape_character);
        screen::queue_keys(std::span(&escape, 1));
    }
    thread_.join();
}

void HeadlessProgram::press(const std::string& key) {
    queue_keys_at_once({key});
}

void HeadlessProgram::queue_keys_at_once(const std::initializer_list<std::string>& keys) {
    screen::queue_keys(std::span(keys.begin(), keys.end()));
    // The reads that took the keys are counted once the queue is seen empty. After acting on the
    // first key the program drains (one read at least) and shows the pencil again before its
    // next poll.
    wait_until([] { return ended || screen::facility().keys.empty(); },
               "the program did not take the keys");
    const std::uint64_t reads_taken = key_reads();
    wait_until([&] { return ended || key_reads() >= reads_taken + 2; },
               "the program did not handle the key");
}

void HeadlessProgram::hold_at_key_looks() {
    holding = 1;
    wait_until([] { return held.load(); }, "the program never came to a look for a key");
}

void HeadlessProgram::let_go() {
    holding = 0;
    holding.notify_all();
}

void HeadlessProgram::wait_for_reads(std::uint64_t reads) {
    const std::uint64_t target = key_reads() + reads;
    wait_until([&] { return key_reads() >= target; }, "the program stopped reading keys");
}

void HeadlessProgram::type(const std::string& key) {
    const Counts before = push_key(key);
    // The first look after the push takes the key and draws; a beep follows outside the lock.
    // The next look, of this line read or the next one, or the drawing loop's first read comes
    // after both.
    wait_until(
        [&] {
            const Counts now = counts();
            return now.line_key_checks >= before.line_key_checks + 2 ||
                   (now.line_key_checks > before.line_key_checks &&
                    now.key_reads > before.key_reads);
        },
        "the line read did not take the key");
}

void HeadlessProgram::wait_for_board() {
    // The first read drains the keyboard; from the second on the program polls.
    wait_until([] { return key_reads() >= 2; }, "the program never polled the keyboard");
}

bool HeadlessProgram::has_ended() const {
    return ended;
}

std::optional<int> HeadlessProgram::wait_for_end() {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!ended && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    if (!ended) return std::nullopt;
    return end_status.load();
}

TextScreen HeadlessProgram::screen() const {
    auto& f = screen::facility();
    std::lock_guard guard(f.lock);
    return f.text;
}

ProgramState HeadlessProgram::state() const {
    auto& f = screen::facility();
    std::lock_guard guard(f.lock);
    wait_until([&] { return ended || f.lock.others_waiting(); }, "the program stopped drawing");
    return {f.text, board, pencil};
}

int HeadlessProgram::beeps() const {
    return beep_count;
}

int cell_colour(const TextScreen& screen, int row, int column) {
    const int x0 = (column - 1) * cell_width;
    const int y0 = (row - 1) * cell_height;
    const int colour = screen.pixel(x0, y0);
    for (int y = y0; y < y0 + cell_height; ++y) {
        for (int x = x0; x < x0 + cell_width; ++x) {
            if (screen.pixel(x, y) != colour) return -1;
        }
    }
    return colour;
}
