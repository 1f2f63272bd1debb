// Turns SDL events into the game's key strings (key_string.h) and window requests. Pure: reads
// only the events it is given and calls nothing in SDL.
#pragma once

#include <SDL.h>

#include <array>
#include <cstddef>
#include <span>
#include <string>

// What one SDL event asks of the game.
struct TranslatedEvent {
    // A text event holds at most this many bytes, so it never gives more characters than this.
    static constexpr int max_keys = SDL_TEXTINPUTEVENT_TEXT_SIZE;

    std::array<std::string, max_keys> key_slots{};  // the first key_count hold the key strings
    int key_count = 0;
    bool toggle_full_screen = false;  // Alt+Enter
    bool consumes_next = false;       // the next event is this key's own text: skip it

    // The key strings to queue, oldest first: usually none or one, one per character for text.
    std::span<const std::string> keys() const {
        return {key_slots.data(), static_cast<std::size_t>(key_count)};
    }
};

// `next` is the event queued right after `event`, or nullptr when none is waiting. Whether a
// text event comes next tells a key that types (keypad with Num Lock on, Alt+letter) from one
// that does not, so the caller must pass it and skip it when consumes_next is set.
TranslatedEvent translate_event(const SDL_Event& event, const SDL_Event* next);
