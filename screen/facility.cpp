#include "screen/facility.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "screen/screen.h"

namespace screen {

namespace {

BackendOpener backend_opener = open_platform_backend;
ExitFunction exit_function = std::exit;

#ifdef __EMSCRIPTEN__
// The page has neither an environment nor files: its trace is started and read through the
// page's own calls, and files would bring the whole file system layer into the page.
void start_key_trace() {}
void write_key_trace() {}
#else
// Where the keys' trace goes when the program ends: named by DESSIN_KEY_TRACE, for benchmarks
// and tests that follow keys through a game they run; empty when nobody asked.
std::string key_trace_path;

void start_key_trace() {
    const char* path = std::getenv("DESSIN_KEY_TRACE");
    if (!path || *path == '\0' || !key_trace_path.empty()) return;
    key_trace_path = path;
    key_trace().start();
}

void write_key_trace() {
    if (key_trace_path.empty()) return;
    const std::string text = key_trace_text(key_trace().stop());
    if (std::FILE* file = std::fopen(key_trace_path.c_str(), "w")) {
        std::fputs(text.c_str(), file);
        std::fclose(file);
    }
}
#endif

}  // namespace

Facility& facility() {
    static Facility instance;
    return instance;
}

PassLog& pass_log() {
    static PassLog instance;
    return instance;
}

void PassLog::start() {
    std::lock_guard guard(mutex_);
    starts_.clear();
    recording_ = true;
}

std::vector<PassLog::Clock::time_point> PassLog::stop() {
    std::lock_guard guard(mutex_);
    recording_ = false;
    return std::move(starts_);
}

void PassLog::note_pass_now() {
    const auto now = Clock::now();
    std::lock_guard guard(mutex_);
    if (recording_) starts_.push_back(now);
}

// Only the program's thread changes the text screen, and only during an operation.
const TextScreen::Cells& cells_between_operations() {
    return facility().text.cells();
}

PictureChanges take_picture_changes(TextScreen::Picture& shown) {
    PictureState state;
    PictureChanges changes;
    changes.rows = facility().handover.take_into(shown, state);
    key_trace().note(KeyStage::taken);
    changes.background = state.background;
    changes.focus = state.focus;
    return changes;
}

void queue_keys(std::span<const std::string> keys) {
    if (keys.empty()) return;
    auto& f = facility();
    std::lock_guard pushing(f.key_pushers);
    // Noted before the program can take the keys, so that their read comes after.
    key_trace().note(KeyStage::queued);
    f.keys.push(keys);
    f.key_batches.fetch_add(1, std::memory_order_release);
}

std::uint64_t key_batches_queued() {
    return facility().key_batches.load(std::memory_order_acquire);
}

KeysFollowed follow_keys() {
    return {.line_key_checks = facility().line_key_checks.load()};
}

bool keys_handled(KeysFollowed& followed) {
    auto& f = facility();
    if (!f.keys.empty()) return false;
    // The line read counts a look once it has drawn what the key did and handed it over.
    if (f.line_key_checks.load() != followed.line_key_checks) return true;
    // The drawing loop reads the key, acts, reads again to drop what came behind it, draws the
    // pencil, then reads again: two reads after the one that emptied the queue.
    const auto reads = f.key_reads.load();
    if (!followed.taken) {
        followed.taken = true;
        followed.key_reads = reads;
        return false;
    }
    return reads - followed.key_reads >= 2;
}

const std::atomic<std::uint32_t>& key_look_word() {
    return facility().key_look_word;
}

std::uint32_t watch_key_looks() {
    auto& f = facility();
    f.key_look_sleepers.fetch_add(1);
    return f.key_look_word.load();
}

void unwatch_key_looks() {
    facility().key_look_sleepers.fetch_sub(1);
}

bool wait_for_keys_handled(KeysFollowed& followed, std::chrono::nanoseconds budget) {
    const auto deadline = std::chrono::steady_clock::now() + budget;
    auto& f = facility();
    for (;;) {
        if (keys_handled(followed)) return true;
        const auto left = deadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::nanoseconds::zero()) return false;
#ifdef __EMSCRIPTEN__
        // The page's thread may not sleep.
        (void)f;
        std::this_thread::yield();
#else
        // Asleep until the program's next look for a key, rather than yielding: beside busy
        // programs a yield gave the core away for a whole slice of theirs (up to 9 ms after the
        // program had drawn a key), while a sleeper woken runs at once.
        const std::uint32_t seen = watch_key_looks();
        if (!keys_handled(followed)) sleep_while_unchanged(f.key_look_word, seen, left);
        unwatch_key_looks();
#endif
    }
}

void set_backend_opener(BackendOpener opener) {
    backend_opener = opener;
}
void set_exit_function(ExitFunction function) {
    exit_function = function;
}

}  // namespace screen

using screen::facility;

void open_screen() {
    auto& f = facility();
    // One backend at a time takes the picture handed over.
    if (f.backend) {
        f.backend->close();
        f.backend.reset();
    }
    {
        screen::Operation operation;
        f.text = TextScreen{};
    }
    f.keys.clear();
    screen::start_key_trace();
    f.backend = screen::backend_opener();
    if (!f.backend) {
        std::fputs("dessin : impossible d'ouvrir une fenêtre ou un terminal\n", stderr);
        end_program(1);
    }
}

void end_program(int status) {
    auto& f = facility();
    if (f.backend) {
        f.backend->close();
        f.backend.reset();
    }
    screen::write_key_trace();
    screen::exit_function(status);
    std::_Exit(status);
}
