// The page backend: the program runs on a worker thread while the page's own thread, every
// 10 ms, draws what changed in the picture into a canvas and feeds the key queue. The page's
// script (page/page.js) reaches this side through the functions exported below.
#pragma once

#include <memory>

#include "screen/backend.h"

namespace screen {

// The backend of the page the game was loaded in; never fails.
std::unique_ptr<Backend> open_web_page();

}  // namespace screen

// Called by the page's script, on the page's thread.
extern "C" {
// One pass: draws the changed rows of the picture into the RGBA pixels of web_pixels and returns
// them as first_row * 65536 + last_row (last excluded), in the canvas's rows; 0 when nothing
// changed.
int web_pass();
// The canvas's pixels at the size last set (640 x 350 until then), 4 bytes each (red, green,
// blue, opaque alpha), as canvas image data is. Where they are changes with the size.
const unsigned char* web_pixels();
// Sets the canvas's size in device pixels: at the picture's own, its pixels as they are; larger,
// the picture scaled sharply to fill it. The next pass draws every row. Returns 0, changing
// nothing, for a size smaller than the picture's or more than four times it, 1 otherwise.
int web_set_picture_size(int width, int height);
// The beeps asked for since the last call, which the page then sounds.
int web_take_beeps();
// Queues the key string of one keydown. `name` is the event's key, `character` its character
// (0 for a named key); `modifiers` holds 1 Ctrl, 2 Alt, 4 the system key, 8 AltGr;
// `event_age_ms` how long ago the event happened, below 0 when it has no time (the pad's
// buttons). Returns 1 when the game takes the press, plus 2 when it asks to switch to or from
// full screen.
int web_key(const char* name, unsigned character, int modifiers, double event_age_ms);
// After a key was given: waits, 2 ms at most, for the program to act on it, so that a pass
// then shows what it did. Returns 1 when it has.
int web_wait_for_keys_handled();
// The same without waiting.
int web_keys_handled();
// To wait for the program without blocking the page: the word that, while watched, each look of
// the program for a key changes and notifies (for Atomics.waitAsync); watching returns its value.
const void* web_key_look_word();
unsigned web_watch_key_looks();
void web_unwatch_key_looks();
// Asks the program's thread for a copy of the picture as its operations leave it, made at its
// next look for a key (at once on the board, within 25 ms at a prompt).
void web_ask_picture_copy();
// The copy asked for, in the layout of web_pixels, once it is made; null until then.
const unsigned char* web_picture_copy();
// The text of the copy, once it is made: its 25 rows in UTF-8, without the spaces that end
// them, separated by line feeds; ends with a zero.
const char* web_picture_copy_text();
// Whether the page is hidden (1) or shown (0). While it is hidden, the program waits at its next
// look for a key, taking no processor time, and goes on from there once shown.
void web_set_hidden(int hidden);
// After the page has put a pass's rows on the canvas: the end of the pass, for the key trace.
void web_pass_shown();
// The trace of the keys' way, for benchmarks and tests: started, then read once as text (one line
// per key, each stage's time in nanoseconds or "-"), which stops it.
void web_key_trace_start();
const char* web_key_trace_text();
}
