#include "screen/sdl/sdl_window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <future>
#include <mutex>
#include <numbers>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "screen/model/palette.h"
#include "screen/pass_rhythm.h"
#include "screen/picture_placement.h"
#include "screen/picture_scaling.h"
#include "screen/pixel_colours.h"
#include "screen/sdl/quiet_output.h"
#include "screen/sdl/sdl_keys.h"
#include "screen/sdl/xft_dpi.h"
#include "screen/short_slice.h"

namespace screen {

namespace {

using Clock = std::chrono::steady_clock;

// Where the display's connection cannot be waited on, how often events are looked for in the
// last millisecond before a pass.
constexpr auto last_millisecond_nap = std::chrono::microseconds(100);
constexpr int beep_freq_hz = 1000;
constexpr int beep_duration_ms = 250;
constexpr int audio_rate_hz = 44100;
constexpr std::int16_t beep_amplitude = 6000;
// Beeps asked for faster than they sound wait in the device's queue, up to this much of them.
constexpr int max_queued_beeps = 4;

// The video driver for the user's display, or nullptr when there is none to try. Without this
// choice SDL would fall back to its invisible offscreen driver instead of failing.
const char* video_driver() {
    const char* display = std::getenv("DISPLAY");
    if (display && *display) return "x11";
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* runtime_dir = std::getenv("XDG_RUNTIME_DIR");
    if (wayland && *wayland && (wayland[0] == '/' || (runtime_dir && *runtime_dir))) {
        return "wayland";
    }
    return nullptr;
}

// The executable's file name without its directory and without everything from its last dot.
std::string window_title() {
    std::array<char, 4096> path{};
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size() - 1);
    std::string name = length > 0 ? std::string(path.data(), static_cast<std::size_t>(length))
                                  : std::string(program_invocation_name);
    name.erase(0, name.find_last_of('/') + 1);
    if (const auto dot = name.find_last_of('.'); dot != std::string::npos) name.resize(dot);
    return name;
}

void discard_log(void*, int, SDL_LogPriority, const char*) {}

// The scale the X11 desktop states, read once from the display SDL uses: 100 % when it cannot be
// reached or states none.
DisplayScale x11_desktop_scale() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return {};
    const double dpi = xft_dpi_of(XResourceManagerString(display));
    XCloseDisplay(display);
    return scale_of_xft_dpi(dpi);
}

// Whether each colour channel of the format is one whole byte, so that the scaler, which blends
// pixels byte by byte, may draw straight into its pixels.
bool bytewise_channels(const SDL_PixelFormat* format) {
    if (format->BytesPerPixel != 4) return false;
    for (const Uint32 mask : {format->Rmask, format->Gmask, format->Bmask}) {
        if (mask != 0xFFu && mask != 0xFF00u && mask != 0xFF0000u && mask != 0xFF000000u) {
            return false;
        }
    }
    return true;
}

// When the X server goes away, Xlib's own handler would call exit() from the window thread,
// running the process's destructors under the program's feet. End at once instead.
int end_on_lost_display(Display*) {
    _exit(1);
}

// A failed X request (seen when closing the display) must not end the game: Xlib's own
// handler would call exit() from the window thread. Nothing is done about it.
int ignore_x_error(Display*, XErrorEvent*) {
    return 0;
}

std::vector<std::int16_t> beep_samples() {
    std::vector<std::int16_t> samples(audio_rate_hz * beep_duration_ms / 1000);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double phase =
            2 * std::numbers::pi * beep_freq_hz * static_cast<double>(i) / audio_rate_hz;
        samples[i] = std::sin(phase) >= 0 ? beep_amplitude : -beep_amplitude;
    }
    return samples;
}

class SdlWindow final : public Backend {
public:
    // Starts the window thread and waits until it has opened the window or failed.
    bool start(const char* driver) {
        quiet_.emplace();
        std::promise<bool> opened;
        auto result = opened.get_future();
        thread_ = std::thread([this, driver, &opened] { run(driver, opened); });
        if (result.get()) return true;
        thread_.join();
        quiet_.reset();
        return false;
    }

    // Only an exit() from elsewhere can leave the thread running here; the process ends anyway.
    ~SdlWindow() override {
        if (thread_.joinable()) thread_.detach();
    }

    void beep() override { beeps_asked_.fetch_add(1, std::memory_order_relaxed); }

    void close() override {
        stop_.store(true, std::memory_order_release);
        thread_.join();
        quiet_.reset();
    }

private:
    void run(const char* driver, std::promise<bool>& opened) {
        // Named so that the thread can be told apart in top, perf and /proc.
        pthread_setname_np(pthread_self(), "dessin-window");
        request_short_slice(pass_thread_slice);
        if (!open_window(driver)) {
            close_window();
            opened.set_value(false);
            return;
        }
        opened.set_value(true);
        run_passes(
            stop_,
            [this] {
                present();
                sound_beeps();
            },
            [this](Clock::time_point next_pass) { handle_events_until(next_pass); });
        close_window();
    }

    bool open_window(const char* driver) {
        SDL_LogSetOutputFunction(discard_log, nullptr);
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, driver, SDL_HINT_OVERRIDE);
        SDL_SetHintWithPriority(SDL_HINT_NO_SIGNAL_HANDLERS, "1", SDL_HINT_OVERRIDE);
        SDL_SetHintWithPriority(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0", SDL_HINT_OVERRIDE);
        SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
        const bool x11 = std::strcmp(driver, "x11") == 0;
        // X11 shows the window's surface through shared memory; Wayland has no such way and
        // needs SDL's own renderer behind the surface.
        if (x11) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        // Set before SDL starts: SDL keeps the handler it finds, chains to it, and puts it back
        // when it quits, before it closes the display.
        XSetErrorHandler(ignore_x_error);
        if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
        const char* current = SDL_GetCurrentVideoDriver();
        if (!current || std::strcmp(current, driver) != 0) return false;
        if (x11) {
            XSetIOErrorHandler(end_on_lost_display);
            XSetErrorHandler(ignore_x_error);
        }

        // Only presses, text and the window's own events matter; releases and the mouse would
        // only fill SDL's queue.
        SDL_EventState(SDL_KEYUP, SDL_IGNORE);
        SDL_EventState(SDL_MOUSEMOTION, SDL_IGNORE);
        // A key's trace starts at the X event itself, which carries the server's time.
        if (key_trace().on()) SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);

        // X11 sizes windows in device pixels, so the window takes the desktop's scale itself.
        // Wayland sizes them in logical pixels and gives a window that allows it a buffer at the
        // output's scale, which the picture is then drawn to fill.
        Uint32 flags = SDL_WINDOW_SHOWN;
        if (x11) {
            desktop_scale_ = x11_desktop_scale();
            window_size_ = scaled_picture_size(desktop_scale_);
        } else {
            flags |= SDL_WINDOW_ALLOW_HIGHDPI;
        }
        window_ =
            SDL_CreateWindow(window_title().c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             window_size_.width, window_size_.height, flags);
        if (!window_) return false;
        // Before the first frame: a Wayland compositor learns the window's fixed size only from
        // these, and a tiling one floats it at that size only if it knows it from the start.
        SDL_SetWindowMinimumSize(window_, window_size_.width, window_size_.height);
        SDL_SetWindowMaximumSize(window_, window_size_.width, window_size_.height);
        // Wayland places and raises windows itself; asking for it there gains nothing, and a
        // window closed soon after the request can crash a compositor (sway 1.7).
        if (x11) SDL_RaiseWindow(window_);
        // SDL leaves text input off on Wayland when the seat had no keyboard as the window
        // opened, and the letters would never arrive.
        SDL_StartTextInput();
        if (x11) x11_display_ = x11_display(window_);

        if (!frame_of_size({screen_width, screen_height})) return false;
        if (x11) return SDL_GetWindowSurface(window_) != nullptr;
        // The window's surface stays at the window's logical size on Wayland, and SDL would
        // enlarge it to the buffer: the picture goes through a texture at the buffer's size.
        renderer_ = SDL_CreateRenderer(window_, -1, 0);
        return renderer_ != nullptr;
    }

    // The frame, where the picture is drawn when it cannot go straight into the window's
    // pixels, at that size; copied whole, never blended.
    bool frame_of_size(PixelSize size) {
        if (frame_ && frame_->w == size.width && frame_->h == size.height) return true;
        if (frame_) SDL_FreeSurface(frame_);
        frame_ = SDL_CreateRGBSurfaceWithFormat(0, size.width, size.height, 32,
                                                SDL_PIXELFORMAT_ARGB8888);
        if (!frame_ || SDL_SetSurfaceBlendMode(frame_, SDL_BLENDMODE_NONE) != 0) return false;
        frame_colours_ = mapped_colours(frame_->format);
        return true;
    }

    // The window's X connection, or nullptr when SDL does not tell it.
    static Display* x11_display(SDL_Window* window) {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
        return info.info.x11.display;
    }

    static PixelColours mapped_colours(const SDL_PixelFormat* format) {
        PixelColours colours{};
        for (std::size_t i = 0; i < palette.size(); ++i) {
            colours[i] = SDL_MapRGB(format, palette[i].red, palette[i].green, palette[i].blue);
        }
        return colours;
    }

    void close_window() {
        if (audio_ != 0) SDL_CloseAudioDevice(audio_);
        if (frame_) SDL_FreeSurface(frame_);
        if (texture_) SDL_DestroyTexture(texture_);
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (window_) SDL_DestroyWindow(window_);
        // Quitting SDL, not only closing the window, gives the screen saver back.
        SDL_Quit();
    }

    // Reads window events as they arrive, so that a key reaches the queue at once, up to the very
    // end of the wait: a key read even a fraction of a millisecond late would miss the pass and
    // wait 10 ms more.
    void handle_events_until(Clock::time_point deadline) {
        SDL_Event event;
        if (!next_event(deadline, event)) return;
        events_.clear();
        take_event(event);
        while (SDL_PollEvent(&event)) take_event(event);
        handle_events();
    }

    // The next event, if one comes before the deadline; false may also come earlier, and the
    // caller asks again. Once SDL has read all the X connection held, the connection itself is
    // waited on, to the nanosecond; elsewhere SDL waits in whole milliseconds, and the last one
    // goes in short naps.
    bool next_event(Clock::time_point deadline, SDL_Event& event) {
        if (SDL_PollEvent(&event) != 0) return true;
        const auto left = deadline - Clock::now();
        if (left <= Clock::duration::zero()) return false;
        if (x11_display_) {
            // What SDL did after reading the connection (focus, input method) may have left
            // requests unsent or events in Xlib's own queue, which no wait on the connection
            // would see.
            if (XEventsQueued(x11_display_, QueuedAfterFlush) > 0) {
                return SDL_PollEvent(&event) != 0;
            }
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
            const timespec wait{static_cast<time_t>(ns / 1'000'000'000),
                                static_cast<long>(ns % 1'000'000'000)};
            pollfd connection{ConnectionNumber(x11_display_), POLLIN, 0};
            ppoll(&connection, 1, &wait, nullptr);
            return SDL_PollEvent(&event) != 0;
        }
        const auto whole_ms = std::chrono::duration_cast<std::chrono::milliseconds>(left).count();
        if (whole_ms > 0) return SDL_WaitEventTimeout(&event, static_cast<int>(whole_ms)) != 0;
        std::this_thread::sleep_until(std::min(deadline, Clock::now() + last_millisecond_nap));
        return SDL_PollEvent(&event) != 0;
    }

    void handle_events() {
        keys_.clear();
        // The switches asked in one batch cancel out in pairs, so at most one is done: with no
        // window manager to answer, each waits a tenth of a second, and Alt+Enter held or typed
        // faster than that would otherwise pile them up and leave the window behind for long.
        bool switch_wanted = false;
        for (std::size_t i = 0; i < events_.size(); ++i) {
            const SDL_Event& event = events_[i];
            if (event.type == SDL_WINDOWEVENT) handle_window_event(event.window.event);
            const SDL_Event* next = i + 1 < events_.size() ? &events_[i + 1] : nullptr;
            const TranslatedEvent translated = translate_event(event, next);
            for (const auto& key : translated.keys()) keys_.push_back(key);
            if (translated.toggle_full_screen) switch_wanted = !switch_wanted;
            if (translated.consumes_next) ++i;
        }
        if (switch_wanted) switch_full_screen();
        queue_keys(keys_);
    }

    // Keeps the event for handle_events. A key's trace starts here: the X event that SDL hands
    // with it lives only until the next poll.
    void take_event(const SDL_Event& event) {
        if (key_trace().on()) note_key_event(event);
        // The X events asked for only for the trace are done with once noted.
        if (event.type != SDL_SYSWMEVENT) events_.push_back(event);
    }

    // Starts a key's trace: on X11 at the key press event, with the time the server gave it.
    void note_key_event(const SDL_Event& event) const {
        if (event.type == SDL_SYSWMEVENT) {
            const SDL_SysWMmsg& message = *event.syswm.msg;
            if (message.subsystem == SDL_SYSWM_X11 && message.msg.x11.event.type == KeyPress) {
                key_trace().note_received(
                    from_x_server_time(message.msg.x11.event.xkey.time, Clock::now()));
            }
        } else if (event.type == SDL_KEYDOWN && !x11_display_) {
            key_trace().note_received();
        }
    }

    void handle_window_event(Uint8 what) {
        switch (what) {
            case SDL_WINDOWEVENT_EXPOSED:
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                redraw_all_ = true;
                break;
            case SDL_WINDOWEVENT_MAXIMIZED:
                // A window manager that maximises the window asks for the full screen.
                SDL_RestoreWindow(window_);
                if (!full_screen_) switch_full_screen();
                break;
            default:
                break;
        }
    }

    // Between the window and the full screen; the picture is drawn again whole either way.
    void switch_full_screen() {
        const bool wanted = !full_screen_;
        if (SDL_SetWindowFullscreen(window_, wanted ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
            return;
        }
        full_screen_ = wanted;
        // Without a window manager the window keeps the screen's size unless told otherwise.
        if (!full_screen_) SDL_SetWindowSize(window_, window_size_.width, window_size_.height);
        redraw_all_ = true;
    }

    // Shows what changed in the picture since the last pass: the changed rows are drawn into
    // the window's own copy of the picture, then converted and shown from it.
    void present() {
        const DirtyRows rows = take_picture_changes(shown_).rows;
        if (renderer_) {
            render_rows(rows);
        } else {
            show_rows(rows);
        }
        // The server confirms all that was shown so far, by this pass or, when it had nothing
        // left to show, by the one before it.
        if (key_trace().on() && x11_display_) {
            XSync(x11_display_, False);
            key_trace().note(KeyStage::acknowledged);
        }
    }

    // Shows the rows of the copy in the window's surface, or all of it when it must be drawn
    // again whole.
    void show_rows(DirtyRows dirty) {
        SDL_Surface* surface = SDL_GetWindowSurface(window_);
        if (!surface) return;
        const PicturePlacement place =
            place_picture(surface->w, surface->h, full_screen_, desktop_scale_);
        if (redraw_all_) {
            SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
            dirty = {0, screen_height};
        }
        if (dirty.empty()) return;

        // A window manager may ignore the window's fixed size, and a screen may be narrower than
        // the picture: then only a blit, which clips, may write into the window.
        const bool fits = place.x >= 0 && place.y >= 0 &&
                          place.x + place.size.width <= surface->w &&
                          place.y + place.size.height <= surface->h;
        const bool writable = unscaled(place.size) ? surface->format->BytesPerPixel == 4
                                                   : bytewise_channels(surface->format);
        DirtyRows drawn;
        if (fits && writable) {
            // Straight into the window's pixels, in their own format: no copy, no blit.
            if (surface->format->format != surface_format_) {
                surface_format_ = surface->format->format;
                surface_colours_ = mapped_colours(surface->format);
            }
            if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
            drawn = draw_rows(dirty, place.size, surface_colours_,
                              static_cast<std::uint8_t*>(surface->pixels) +
                                  place.y * surface->pitch + place.x * 4,
                              surface->pitch);
            if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
        } else {
            if (!frame_of_size(place.size)) return;
            drawn = draw_rows(dirty, place.size, frame_colours_,
                              static_cast<std::uint8_t*>(frame_->pixels), frame_->pitch);
            SDL_Rect rows{0, drawn.first, place.size.width, drawn.last - drawn.first};
            SDL_Rect at{place.x, place.y + drawn.first, rows.w, rows.h};
            SDL_BlitSurface(frame_, &rows, surface, &at);
        }
        if (redraw_all_) {
            SDL_UpdateWindowSurface(window_);
            redraw_all_ = false;
        } else {
            SDL_Rect target{place.x, place.y + drawn.first, place.size.width,
                            drawn.last - drawn.first};
            SDL_UpdateWindowSurfaceRects(window_, &target, 1);
        }
    }

    // Shows the rows of the copy through the renderer, at the size of its buffer: the changed
    // device rows go to a texture at the picture's device size, which is then copied pixel for
    // pixel onto a black buffer.
    void render_rows(DirtyRows dirty) {
        int width = 0;
        int height = 0;
        int logical_width = 0;
        if (SDL_GetRendererOutputSize(renderer_, &width, &height) != 0) return;
        SDL_GetWindowSize(window_, &logical_width, nullptr);
        // In a window the buffer's scale is the output's; in full screen the buffer's size
        // alone decides.
        const DisplayScale scale =
            logical_width > 0 ? reduced(width, logical_width) : DisplayScale{};
        const PicturePlacement place = place_picture(width, height, full_screen_, scale);
        if (!texture_of_size(place.size) || redraw_all_) dirty = {0, screen_height};
        if (dirty.empty()) return;
        if (!texture_ || !frame_of_size(place.size)) return;

        const DirtyRows drawn =
            draw_rows(dirty, place.size, frame_colours_, static_cast<std::uint8_t*>(frame_->pixels),
                      frame_->pitch);
        const SDL_Rect rows{0, drawn.first, place.size.width, drawn.last - drawn.first};
        SDL_UpdateTexture(texture_, &rows,
                          static_cast<std::uint8_t*>(frame_->pixels) + drawn.first * frame_->pitch,
                          frame_->pitch);
        const SDL_Rect target{place.x, place.y, place.size.width, place.size.height};
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, SDL_ALPHA_OPAQUE);
        SDL_RenderClear(renderer_);
        SDL_RenderCopy(renderer_, texture_, nullptr, &target);
        SDL_RenderPresent(renderer_);
        redraw_all_ = false;
    }

    // Whether the texture already had that size; it is made anew otherwise, its pixels unknown.
    bool texture_of_size(PixelSize size) {
        if (texture_ && texture_size_ == size) return true;
        if (texture_) SDL_DestroyTexture(texture_);
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                     size.width, size.height);
        texture_size_ = size;
        return false;
    }

    static bool unscaled(PixelSize size) { return size == PixelSize{screen_width, screen_height}; }

    // Draws the rows of the copy into 32-bit pixels at that device size, the picture's top left
    // at out: colour for colour at the picture's own size, through the scaler at any other.
    // Returns the device rows drawn.
    DirtyRows draw_rows(DirtyRows rows, PixelSize size, const PixelColours& colours,
                        std::uint8_t* out, std::ptrdiff_t pitch) {
        if (unscaled(size)) {
            for (int row = rows.first; row < rows.last; ++row) {
                colour_pixels(shown_.data() + row * screen_width, screen_width, colours,
                              reinterpret_cast<std::uint32_t*>(out + row * pitch));
            }
            return rows;
        }
        if (!scaler_ || scaler_->size() != size) scaler_.emplace(size);
        return scaler_->draw(shown_, rows, colours, out, pitch);
    }

    // Opens the sound device at the first beep; where there is none, beeps stay silent.
    void sound_beeps() {
        const int asked = beeps_asked_.exchange(0, std::memory_order_relaxed);
        if (asked == 0 || audio_failed_) return;
        if (audio_ == 0 && !open_audio()) return;
        const auto beep_bytes = static_cast<Uint32>(tone_.size() * sizeof(tone_[0]));
        for (int i = 0; i < asked && SDL_GetQueuedAudioSize(audio_) < max_queued_beeps * beep_bytes;
             ++i) {
            SDL_QueueAudio(audio_, tone_.data(), beep_bytes);
        }
    }

    bool open_audio() {
        SDL_AudioSpec wanted{};
        wanted.freq = audio_rate_hz;
        wanted.format = AUDIO_S16SYS;
        wanted.channels = 1;
        wanted.samples = 1024;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0 ||
            (audio_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0)) == 0) {
            audio_failed_ = true;
            return false;
        }
        tone_ = beep_samples();
        SDL_PauseAudioDevice(audio_, 0);
        return true;
    }

    std::optional<QuietOutput> quiet_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<int> beeps_asked_{0};

    // Owned by the window thread.
    SDL_Window* window_ = nullptr;
    // The X11 desktop's scale, and the window's size as SDL takes it: device pixels on X11,
    // logical ones on Wayland.
    DisplayScale desktop_scale_{};
    PixelSize window_size_{screen_width, screen_height};
    // Wayland only: the renderer, and the texture that holds the picture at its device size.
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    PixelSize texture_size_{};
    std::optional<PictureScaler> scaler_;
    SDL_Surface* frame_ = nullptr;
    PixelColours frame_colours_{};
    Uint32 surface_format_ = SDL_PIXELFORMAT_UNKNOWN;
    PixelColours surface_colours_{};
    Display* x11_display_ = nullptr;
    TextScreen::Picture shown_{};
    bool redraw_all_ = true;
    bool full_screen_ = false;
    std::vector<SDL_Event> events_;
    std::vector<std::string> keys_;
    SDL_AudioDeviceID audio_ = 0;
    bool audio_failed_ = false;
    std::vector<std::int16_t> tone_;
};

}  // namespace

std::unique_ptr<Backend> open_sdl_window() {
    const char* driver = video_driver();
    if (!driver) return nullptr;
    auto window = std::make_unique<SdlWindow>();
    if (!window->start(driver)) return nullptr;
    return window;
}

}  // namespace screen
