#include "screen/web/web_page.h"

#include <emscripten/threading.h>

#include <array>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "screen/key_trace.h"
#include "screen/model/font.h"
#include "screen/model/palette.h"
#include "screen/picture_scaling.h"
#include "screen/pixel_colours.h"
#include "screen/web/web_keys.h"

namespace screen {

namespace {

// Code page 437 characters take at most three bytes in UTF-8; a line feed ends each row but the
// last, a zero the text.
constexpr std::size_t copy_text_bytes = text_rows * (3 * text_columns + 1);

// The largest canvas the picture is scaled into: past four times its size the page enlarges it
// by whole factors instead, and the scaled pixels would take much of the fixed memory.
constexpr int largest_scaled_width = 4 * screen_width;
constexpr int largest_scaled_height = 4 * screen_height;

// What the page's thread keeps between passes. It lives as long as the process: the page may
// still be in a pass while the program, on its worker, closes the backend and ends.
struct PageView {
    TextScreen::Picture shown{};  // the page's thread only
    std::array<std::uint32_t, screen_width * screen_height> pixels{};
    // The page's thread only: at a canvas size other than the picture's own, the scaler and the
    // pixels it draws, in place of `pixels`; and whether all of them are still to be drawn.
    std::unique_ptr<PictureScaler> scaler;
    std::vector<std::uint32_t> scaled_pixels;
    bool redraw = false;
    std::atomic<int> beeps_asked{0};
    KeysFollowed keys;  // the page's thread only: where the program stood before the last key
    // 1 while the page is hidden: the program then waits at its key looks.
    std::atomic<std::uint32_t> hidden{0};
    // Counts what may end or interrupt that wait: the page shown again, a copy asked for. The
    // futex word the program waits on.
    std::atomic<std::uint32_t> wake_ups{0};
    // A copy of the picture asked for by the page, made by the program's thread between two
    // operations: the picture as the program means it, never the pencil's flicker half drawn.
    std::atomic<bool> copy_asked{false};
    std::atomic<bool> copy_made{false};
    TextScreen::Picture copy{};  // the program's thread only
    std::array<std::uint32_t, screen_width * screen_height> copy_pixels{};
    // The copy's text: its rows in UTF-8 without the spaces that end them, each after a line
    // feed but the first, then a zero.
    std::array<char, copy_text_bytes> copy_text{};
};

PageView& page_view() {
    static PageView view;
    return view;
}

// The palette as canvas image data lays it out: red in the lowest byte, alpha in the highest.
PixelColours canvas_colours() {
    PixelColours colours{};
    for (std::size_t i = 0; i < palette.size(); ++i) {
        colours[i] = 0xFF000000u | static_cast<std::uint32_t>(palette[i].blue) << 16 |
                     static_cast<std::uint32_t>(palette[i].green) << 8 | palette[i].red;
    }
    return colours;
}

char* put_utf8(char32_t character, char* out) {
    if (character < 0x80) {
        *out++ = static_cast<char>(character);
    } else if (character < 0x800) {
        *out++ = static_cast<char>(0xC0 | character >> 6);
        *out++ = static_cast<char>(0x80 | (character & 0x3F));
    } else {
        *out++ = static_cast<char>(0xE0 | character >> 12);
        *out++ = static_cast<char>(0x80 | (character >> 6 & 0x3F));
        *out++ = static_cast<char>(0x80 | (character & 0x3F));
    }
    return out;
}

template <std::size_t size>
void write_text(const TextScreen::Cells& cells, std::array<char, size>& text) {
    char* out = text.data();
    for (int row = 0; row < text_rows; ++row) {
        if (row > 0) *out++ = '\n';
        const ScreenCell* first = cells.data() + row * text_columns;
        int length = text_columns;
        while (length > 0 && (first[length - 1].glyph == ' ' || first[length - 1].glyph == 0)) {
            --length;
        }
        for (int column = 0; column < length; ++column) {
            const std::uint8_t glyph = first[column].glyph;
            out = put_utf8(glyph == 0 ? U' ' : font::unicode_of[glyph], out);
        }
    }
    *out = '\0';
}

void copy_picture(PageView& view) {
    static const PixelColours colours = canvas_colours();
    const auto& cells = cells_between_operations();
    for (int row = 1; row <= text_rows; ++row) {
        draw_text_row(view.copy, row, cells.data() + (row - 1) * text_columns);
    }
    colour_pixels(view.copy.data(), view.copy.size(), colours, view.copy_pixels.data());
    write_text(cells, view.copy_text);
    view.copy_made.store(true, std::memory_order_release);
}

class WebPage final : public Backend {
public:
    void beep() override { page_view().beeps_asked.fetch_add(1, std::memory_order_relaxed); }
    // The page learns of the end from the process's exit, which follows at once.
    void close() override {}
    // The drawing loop polls for keys without pause; while nobody sees the page it sleeps here
    // instead (Atomics.wait on its worker), until the page is shown again. A copy asked for
    // meanwhile (a hidden tab being closed) is made at once. The count of wake-ups is read
    // before the flags, so that one given after they were read ends the wait at once.
    void at_key_look() override {
        auto& view = page_view();
        for (;;) {
            const std::uint32_t seen = view.wake_ups.load(std::memory_order_acquire);
            if (view.copy_asked.exchange(false, std::memory_order_acquire)) copy_picture(view);
            if (view.hidden.load(std::memory_order_acquire) == 0) return;
            emscripten_futex_wait(&view.wake_ups, seen, std::numeric_limits<double>::infinity());
        }
    }
};

}  // namespace

std::unique_ptr<Backend> open_web_page() {
    return std::make_unique<WebPage>();
}

}  // namespace screen

using screen::page_view;

extern "C" {

int web_pass() {
    static const screen::PixelColours colours = screen::canvas_colours();
    screen::pass_log().note_pass();
    auto& view = page_view();
    DirtyRows rows = screen::take_picture_changes(view.shown).rows;
    if (view.redraw) rows = {0, screen_height};
    view.redraw = false;
    if (view.scaler) {
        const DirtyRows drawn = view.scaler->draw(
            view.shown, rows, colours, reinterpret_cast<std::uint8_t*>(view.scaled_pixels.data()),
            static_cast<std::ptrdiff_t>(view.scaler->size().width * sizeof(std::uint32_t)));
        return drawn.empty() ? 0 : drawn.first * 65536 + drawn.last;
    }
    if (rows.empty()) return 0;
    for (int row = rows.first; row < rows.last; ++row) {
        const auto at = static_cast<std::size_t>(row) * screen_width;
        screen::colour_pixels(view.shown.data() + at, screen_width, colours,
                              view.pixels.data() + at);
    }
    return rows.first * 65536 + rows.last;
}

const unsigned char* web_pixels() {
    auto& view = page_view();
    if (view.scaler) return reinterpret_cast<const unsigned char*>(view.scaled_pixels.data());
    return reinterpret_cast<const unsigned char*>(view.pixels.data());
}

int web_set_picture_size(int width, int height) {
    auto& view = page_view();
    if (width < screen_width || height < screen_height || width > screen::largest_scaled_width ||
        height > screen::largest_scaled_height) {
        return 0;
    }
    const screen::PixelSize size{width, height};
    const screen::PixelSize current =
        view.scaler ? view.scaler->size() : screen::PixelSize{screen_width, screen_height};
    if (size == current) return 1;
    view.redraw = true;
    // The old pixels go first: the memory is fixed, and two large sizes may not fit in it at once.
    view.scaler.reset();
    view.scaled_pixels = {};
    if (size == screen::PixelSize{screen_width, screen_height}) return 1;
    view.scaler = std::make_unique<screen::PictureScaler>(size);
    view.scaled_pixels.assign(static_cast<std::size_t>(width) * height, 0);
    return 1;
}

int web_take_beeps() {
    return page_view().beeps_asked.exchange(0, std::memory_order_relaxed);
}

int web_key(const char* name, unsigned character, int modifiers, double event_age_ms) {
    if (screen::key_trace().on()) {
        const auto now = screen::KeyTrace::now();
        if (event_age_ms >= 0) {
            screen::key_trace().note_received(
                now - std::chrono::duration_cast<screen::KeyTrace::Clock::duration>(
                          std::chrono::duration<double, std::milli>(event_age_ms)));
        } else {
            screen::key_trace().note_received();
        }
    }
    const TranslatedWebKey translated = translate_web_key({
        .name = name,
        .character = character,
        .ctrl = (modifiers & 1) != 0,
        .alt = (modifiers & 2) != 0,
        .meta = (modifiers & 4) != 0,
        .alt_graph = (modifiers & 8) != 0,
    });
    if (!translated.key.empty()) {
        page_view().keys = screen::follow_keys();
        screen::queue_keys({&translated.key, 1});
    }
    return (translated.taken() ? 1 : 0) | (translated.toggle_full_screen ? 2 : 0);
}

int web_wait_for_keys_handled() {
    return screen::wait_for_keys_handled(page_view().keys) ? 1 : 0;
}

int web_keys_handled() {
    return screen::keys_handled(page_view().keys) ? 1 : 0;
}

const void* web_key_look_word() {
    return &screen::key_look_word();
}

unsigned web_watch_key_looks() {
    return screen::watch_key_looks();
}

void web_unwatch_key_looks() {
    screen::unwatch_key_looks();
}

void web_ask_picture_copy() {
    auto& view = page_view();
    view.copy_made.store(false, std::memory_order_relaxed);
    view.copy_asked.store(true, std::memory_order_release);
    view.wake_ups.fetch_add(1, std::memory_order_release);
    emscripten_futex_wake(&view.wake_ups, INT_MAX);
}

const unsigned char* web_picture_copy() {
    auto& view = page_view();
    if (!view.copy_made.load(std::memory_order_acquire)) return nullptr;
    return reinterpret_cast<const unsigned char*>(view.copy_pixels.data());
}

const char* web_picture_copy_text() {
    return page_view().copy_text.data();
}

void web_set_hidden(int hidden) {
    auto& view = page_view();
    view.hidden.store(hidden != 0 ? 1 : 0, std::memory_order_release);
    view.wake_ups.fetch_add(1, std::memory_order_release);
    emscripten_futex_wake(&view.wake_ups, INT_MAX);
}

void web_pass_shown() {
    screen::key_trace().note(screen::KeyStage::pass_ended);
}

void web_key_trace_start() {
    screen::key_trace().start();
}

const char* web_key_trace_text() {
    static std::string text;
    text = screen::key_trace_text(screen::key_trace().stop());
    return text.c_str();
}
}
