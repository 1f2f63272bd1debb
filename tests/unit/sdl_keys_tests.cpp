/*
 * Checks how translate_event turns SDL keyboard, text, window and quit events into key strings and
 * full-screen toggles. Helpers build events the way SDL delivers them under X11, and translate_all
 * replays a batch as the window thread does: each event is translated with the event after it, and
 * the next event is skipped when the result says it was consumed. Each table of Case values is its
 * own parameterised suite, with expected strings built from keys::character and keys::extended.
 * Two plain tests fill a text buffer to its last byte to check that reading stops at the buffer's
 * end.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "screen/model/key_string.h"
#include "screen/sdl/sdl_keys.h"

namespace {

// Events built as SDL queues them under X11 (see the cases below for what arrives when).

SDL_Scancode scancode_of(SDL_Keycode sym) {
    // Keycodes for keys without a character carry SDLK_SCANCODE_MASK over their scancode, so
    // clearing the mask gives the scancode back. SDL_SCANCODE_TO_KEYCODE(SDL_SCANCODE_UNKNOWN)
    // therefore maps to SDL_SCANCODE_UNKNOWN, which the dead key and no-code cases use.
    if ((sym & SDLK_SCANCODE_MASK) != 0)
        return static_cast<SDL_Scancode>(sym & ~SDLK_SCANCODE_MASK);
    // Letter scancodes are consecutive from A, so 'c' gives SDL_SCANCODE_A + 2.
    if (sym >= 'a' && sym <= 'z') return static_cast<SDL_Scancode>(SDL_SCANCODE_A + (sym - 'a'));
    // Digit scancodes run from 1 to 9 with 0 after 9, so '0' cannot use this offset and is handled
    // in the switch. For example, '3' gives SDL_SCANCODE_1 + 2.
    if (sym >= '1' && sym <= '9') return static_cast<SDL_Scancode>(SDL_SCANCODE_1 + (sym - '1'));
    switch (sym) {
        case '0':
            return SDL_SCANCODE_0;
        case SDLK_SPACE:
            return SDL_SCANCODE_SPACE;
        case SDLK_RETURN:
            return SDL_SCANCODE_RETURN;
        case SDLK_ESCAPE:
            return SDL_SCANCODE_ESCAPE;
        case SDLK_BACKSPACE:
            return SDL_SCANCODE_BACKSPACE;
        case SDLK_TAB:
            return SDL_SCANCODE_TAB;
        case SDLK_DELETE:
            return SDL_SCANCODE_DELETE;
        // Any other character keycode gets SDL_SCANCODE_UNKNOWN.
        default:
            return SDL_SCANCODE_UNKNOWN;
    }
}

// The state follows the type, so a key-down event is always pressed and a key-up event released.
// The repeat flag is 1 only for auto-repeated presses.
SDL_Event key_event(Uint32 type, SDL_Keycode sym, Uint16 mod, Uint8 repeat) {
    SDL_Event event{};
    event.key.type = type;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = repeat;
    event.key.keysym.sym = sym;
    event.key.keysym.scancode = scancode_of(sym);
    event.key.keysym.mod = mod;
    return event;
}

// press, repeat and release default to no modifiers; the lock states NUM, CAPS and SCROLL must be
// passed in mod explicitly, as the keypad cases do.
SDL_Event press(SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
    return key_event(SDL_KEYDOWN, sym, mod, 0);
}
SDL_Event repeat(SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
    return key_event(SDL_KEYDOWN, sym, mod, 1);
}
SDL_Event release(SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
    return key_event(SDL_KEYUP, sym, mod, 0);
}

// The event starts zeroed and at most one byte less than the buffer is copied, so the text always
// ends with a zero byte; a longer string would be cut short.
SDL_Event text(std::string_view utf8) {
    SDL_Event event{};
    event.text.type = SDL_TEXTINPUT;
    utf8.copy(event.text.text, sizeof event.text.text - 1);
    return event;
}

// A text event whose buffer is full of `filler` to its last byte, with no terminating zero; the
// bytes of the event after the buffer are `beyond`.
SDL_Event full_text(char filler, char beyond) {
    // The event is deliberately not value-initialised: memset puts beyond into every byte,
    // including those the union holds past the text buffer, before the type and buffer are written
    // over it.
    SDL_Event event;
    std::memset(&event, beyond, sizeof event);
    event.text.type = SDL_TEXTINPUT;
    std::memset(event.text.text, filler, sizeof event.text.text);
    return event;
}

// Only the event kind is set; the window ID and data fields stay zero.
SDL_Event window(SDL_WindowEventID what) {
    SDL_Event event{};
    event.window.type = SDL_WINDOWEVENT;
    event.window.event = what;
    return event;
}

SDL_Event quit() {
    SDL_Event event{};
    event.quit.type = SDL_QUIT;
    return event;
}

// ch and ext only shorten the calls that build the expected strings for one-byte characters and
// extended codes.
std::string ch(int code) {
    return keys::character(code);
}
std::string ext(int code) {
    return keys::extended(code);
}

// What the window thread does with a batch of events: translates each one given the event after
// it, and skips the text event that a key consumes.
struct Outcome {
    // keys holds every key string from every event in event order; a single event can add several,
    // as a text event with several characters does.
    std::vector<std::string> keys;
    int full_screen_toggles = 0;
};

Outcome translate_all(const std::vector<SDL_Event>& events) {
    Outcome outcome;
    for (std::size_t i = 0; i < events.size(); ++i) {
        // The last event gets nullptr, so it has no next event to consume.
        const SDL_Event* next = i + 1 < events.size() ? &events[i + 1] : nullptr;
        const TranslatedEvent translated = translate_event(events[i], next);
        outcome.keys.insert(outcome.keys.end(), translated.keys().begin(), translated.keys().end());
        if (translated.toggle_full_screen) ++outcome.full_screen_toggles;
        // Skipping here is what keeps a consumed text event from adding keys. For example,
        // {press('a', KMOD_LALT), text("a")} gives no keys at all.
        if (translated.consumes_next) ++i;
    }
    return outcome;
}

// full_screen_toggles defaults to 0, so only a case that sets it expects any toggles.
struct Case {
    const char* name;
    std::vector<SDL_Event> events;
    std::vector<std::string> keys;
    int full_screen_toggles = 0;
};

// gtest calls PrintTo when it shows a parameter in a failure message; printing the name keeps the
// raw bytes of the SDL_Event vectors out of the output.
void PrintTo(const Case& tested, std::ostream* out) {
    *out << tested.name;
}

class SdlKeys : public testing::TestWithParam<Case> {};

TEST_P(SdlKeys, GiveTheirKeyStrings) {
    const Case& tested = GetParam();
    const Outcome outcome = translate_all(tested.events);
    EXPECT_EQ(outcome.keys, tested.keys);
    EXPECT_EQ(outcome.full_screen_toggles, tested.full_screen_toggles);
}

// The case names become part of gtest test names, which must be unique within a suite and use only
// letters, digits and underscores.
std::string case_name(const testing::TestParamInfo<Case>& info) {
    return info.param.name;
}

// The last case checks that a cursor key does not consume the text after it: both é events still
// give ch(130), each after its extended key.
const Case cursor_key_cases[] = {
    {"arrows",
     {press(SDLK_UP), press(SDLK_DOWN), press(SDLK_LEFT), press(SDLK_RIGHT)},
     {ext(keys::up), ext(keys::down), ext(keys::left), ext(keys::right)}},
    {"shift_arrows_keep_their_codes",
     {press(SDLK_UP, KMOD_LSHIFT), press(SDLK_RIGHT, KMOD_RSHIFT)},
     {ext(keys::up), ext(keys::right)}},
    {"ctrl_arrows",
     {press(SDLK_UP, KMOD_LCTRL), press(SDLK_DOWN, KMOD_LCTRL), press(SDLK_LEFT, KMOD_RCTRL),
      press(SDLK_RIGHT, KMOD_LCTRL)},
     {ext(keys::ctrl_up), ext(keys::ctrl_down), ext(keys::ctrl_left), ext(keys::ctrl_right)}},
    {"alt_arrows",
     {press(SDLK_UP, KMOD_LALT), press(SDLK_DOWN, KMOD_LALT), press(SDLK_LEFT, KMOD_LALT),
      press(SDLK_RIGHT, KMOD_LALT)},
     {ext(keys::alt_up), ext(keys::alt_down), ext(keys::alt_left), ext(keys::alt_right)}},
    {"right_alt_without_text_is_alt", {press(SDLK_RIGHT, KMOD_RALT)}, {ext(keys::alt_right)}},
    {"alt_wins_over_ctrl", {press(SDLK_RIGHT, KMOD_LCTRL | KMOD_LALT)}, {ext(keys::alt_right)}},
    {"delete_never_gives_127",
     {press(SDLK_DELETE), press(SDLK_DELETE, KMOD_LSHIFT), press(SDLK_DELETE, KMOD_LCTRL),
      press(SDLK_DELETE, KMOD_LALT)},
     {ext(keys::del), ext(keys::del), ext(keys::ctrl_del), ext(keys::alt_del)}},
    {"home_end_pages_insert",
     {press(SDLK_HOME), press(SDLK_END), press(SDLK_PAGEUP), press(SDLK_PAGEDOWN),
      press(SDLK_INSERT)},
     {ext(keys::home), ext(keys::end), ext(keys::page_up), ext(keys::page_down),
      ext(keys::insert)}},
    {"function_keys",
     {press(SDLK_F1), press(SDLK_F4), press(SDLK_F10), press(SDLK_F11), press(SDLK_F12),
      press(SDLK_F1, KMOD_LSHIFT)},
     {ext(keys::f1), ext(keys::f1 + 3), ext(keys::f1 + 9), ext(keys::f11), ext(keys::f12),
      ext(keys::f1)}},
    {"ctrl_or_alt_on_keys_without_such_a_code_give_nothing",
     {press(SDLK_HOME, KMOD_LCTRL), press(SDLK_PAGEUP, KMOD_LALT), press(SDLK_F1, KMOD_LCTRL),
      press(SDLK_F2, KMOD_LALT), press(SDLK_INSERT, KMOD_LALT)},
     {}},
    {"lock_states_change_nothing",
     {press(SDLK_RIGHT, KMOD_NUM | KMOD_CAPS | KMOD_SCROLL),
      press(SDLK_LEFT, KMOD_LCTRL | KMOD_SCROLL)},
     {ext(keys::right), ext(keys::ctrl_left)}},
    {"auto_repeat_counts_as_presses",
     {press(SDLK_RIGHT), repeat(SDLK_RIGHT), repeat(SDLK_RIGHT), release(SDLK_RIGHT),
      repeat(SDLK_UP, KMOD_LALT)},
     {ext(keys::right), ext(keys::right), ext(keys::right), ext(keys::alt_up)}},
    {"a_cursor_key_leaves_unrelated_text_alone",
     {press(SDLK_RIGHT), text("é"), press(SDLK_LEFT, KMOD_LALT), text("é")},
     {ext(keys::right), ch(130), ext(keys::alt_left), ch(130)}},
};
// One suite per table, so a failure names both the table and the case.
INSTANTIATE_TEST_SUITE_P(CursorKeys, SdlKeys, testing::ValuesIn(cursor_key_cases), case_name);

// In text_decides_not_a_stale_num_lock_state, KP_4 lacks KMOD_NUM yet the text "4" after it wins,
// while KP_6 and KP_2 with KMOD_NUM but no text give cursor codes. With ctrl, KP_5 gives nothing,
// so four presses give three keys.
const Case keypad_cases[] = {
    {"num_lock_off_gives_cursor_codes",
     {press(SDLK_KP_8), press(SDLK_KP_2), press(SDLK_KP_4), press(SDLK_KP_6), press(SDLK_KP_7),
      press(SDLK_KP_1), press(SDLK_KP_9), press(SDLK_KP_3), press(SDLK_KP_0), press(SDLK_KP_PERIOD),
      press(SDLK_KP_5)},
     {ext(keys::up), ext(keys::down), ext(keys::left), ext(keys::right), ext(keys::home),
      ext(keys::end), ext(keys::page_up), ext(keys::page_down), ext(keys::insert), ext(keys::del),
      ext(keys::keypad_centre)}},
    {"num_lock_off_with_ctrl_or_alt",
     {press(SDLK_KP_4, KMOD_LCTRL), press(SDLK_KP_PERIOD, KMOD_LCTRL), press(SDLK_KP_8, KMOD_LALT),
      press(SDLK_KP_5, KMOD_LCTRL)},
     {ext(keys::ctrl_left), ext(keys::ctrl_del), ext(keys::alt_up)}},
    {"num_lock_on_types_the_text",
     {press(SDLK_KP_8, KMOD_NUM), text("8"), press(SDLK_KP_5, KMOD_NUM), text("5"),
      press(SDLK_KP_0, KMOD_NUM), text("0"), press(SDLK_KP_PERIOD, KMOD_NUM), text(".")},
     {"8", "5", "0", "."}},
    {"text_decides_not_a_stale_num_lock_state",
     {press(SDLK_KP_4), text("4"), press(SDLK_KP_6, KMOD_NUM), press(SDLK_KP_2, KMOD_NUM)},
     {"4", ext(keys::right), ext(keys::down)}},
    {"shift_with_num_lock_on_gives_cursor_codes",
     {press(SDLK_KP_4, KMOD_LSHIFT | KMOD_NUM)},
     {ext(keys::left)}},
    {"operators_type_their_text",
     {press(SDLK_KP_PLUS), text("+"), press(SDLK_KP_MINUS), text("-"), press(SDLK_KP_MULTIPLY),
      text("*"), press(SDLK_KP_DIVIDE), text("/")},
     {"+", "-", "*", "/"}},
    {"alt_digit_with_text_gives_nothing", {press(SDLK_KP_8, KMOD_LALT | KMOD_NUM), text("8")}, {}},
    {"enter_is_enter_and_leaves_the_next_text",
     {press(SDLK_KP_ENTER), text("a"), press(SDLK_KP_ENTER, KMOD_NUM)},
     {ch(keys::enter), "a", ch(keys::enter)}},
};
INSTANTIATE_TEST_SUITE_P(Keypad, SdlKeys, testing::ValuesIn(keypad_cases), case_name);

// A space press followed by its text gives one ch(keys::space) in total, not two.
const Case control_key_cases[] = {
    {"escape_enter_backspace_tab",
     {press(SDLK_ESCAPE), press(SDLK_RETURN), press(SDLK_BACKSPACE), press(SDLK_TAB)},
     {ch(keys::escape), ch(keys::enter), ch(keys::backspace), ch(keys::tab)}},
    {"shift_keeps_them",
     {press(SDLK_TAB, KMOD_LSHIFT), press(SDLK_RETURN, KMOD_RSHIFT)},
     {ch(keys::tab), ch(keys::enter)}},
    {"space_comes_from_its_text", {press(SDLK_SPACE), text(" ")}, {ch(keys::space)}},
    {"with_ctrl_they_give_nothing",
     {press(SDLK_RETURN, KMOD_LCTRL), press(SDLK_BACKSPACE, KMOD_LCTRL),
      press(SDLK_ESCAPE, KMOD_LCTRL), press(SDLK_TAB, KMOD_LCTRL)},
     {}},
};
INSTANTIATE_TEST_SUITE_P(ControlKeys, SdlKeys, testing::ValuesIn(control_key_cases), case_name);

// The dead key press has a keycode built from SDL_SCANCODE_UNKNOWN; only the later text "ê" gives
// a key. Characters the code page lacks, and symbols whose code would read as a control key, give
// nothing instead of a substitute.
const Case character_cases[] = {
    {"letters_as_typed",
     {press('a'), text("a"), press('a', KMOD_LSHIFT), text("A"), press('a', KMOD_CAPS), text("A")},
     {"a", "A", "A"}},
    {"accented_letters_become_code_page_437",
     {press('2'), text("é"), press('0'), text("à")},
     {ch(130), ch(133)}},
    {"text_without_a_key_press", {text("é"), text("ç")}, {ch(130), ch(135)}},
    {"characters_the_code_page_lacks_give_nothing", {text("€"), text("😀")}, {}},
    {"several_characters_in_one_text", {text("aé€b⌂")}, {"a", ch(130), "b", ch(127)}},
    {"control_characters_in_text_give_nothing", {text("a\tb\x7f")}, {"a", "b"}},
    {"symbols_that_would_read_as_control_keys_give_nothing",
     {text("←"), text("♪◘○◙"), text("↑b")},
     {"b"}},
    {"no_break_space_is_one_character_255_not_an_extended_key",
     {text("\u00a0")},
     {std::string(1, keys::extended_prefix)}},
    {"dead_key_then_letter",
     {press(SDL_SCANCODE_TO_KEYCODE(SDL_SCANCODE_UNKNOWN)), press('e'), text("ê")},
     {ch(136)}},
    {"auto_repeat_types_again",
     {press('a'), text("a"), repeat('a'), text("a"), repeat('a'), text("a"), release('a')},
     {"a", "a", "a"}},
    {"ctrl_letters_give_nothing",
     {press('a', KMOD_LCTRL), press('c', KMOD_RCTRL), press('a', KMOD_LCTRL | KMOD_LSHIFT),
      press('2', KMOD_LCTRL), press(SDLK_SPACE, KMOD_LCTRL)},
     {}},
    {"ctrl_letter_leaves_the_next_key_alone",
     {press('a', KMOD_LCTRL), press(SDLK_RIGHT)},
     {ext(keys::right)}},
    {"ctrl_alt_letter_gives_nothing", {press('a', KMOD_LCTRL | KMOD_LALT)}, {}},
};
INSTANTIATE_TEST_SUITE_P(Characters, SdlKeys, testing::ValuesIn(character_cases), case_name);

// Right alt counts as alt when its text is the key's own letter, in either case, and as AltGr when
// the text differs, such as "@" from '0'. The alt_enter case, with 3, is the only one in any table
// that expects a nonzero toggle count.
const Case alt_cases[] = {
    {"alt_letter_skips_its_text", {press('a', KMOD_LALT), text("a")}, {}},
    {"alt_skips_only_its_own_text",
     {press('1', KMOD_LALT), text("1"), press('b'), text("b"), press(SDLK_SPACE, KMOD_LALT),
      text(" "), text("c")},
     {"b", "c"}},
    {"alt_letter_held", {press('a', KMOD_LALT), text("a"), repeat('a', KMOD_LALT), text("a")}, {}},
    {"right_alt_giving_the_keys_own_letter_is_alt",
     {press('a', KMOD_RALT), text("a"), press('a', KMOD_RALT | KMOD_LSHIFT), text("A")},
     {}},
    {"alt_gr_types_the_layouts_character",
     {press('0', KMOD_RALT), text("@"), press('a', KMOD_RALT), text("æ")},
     {"@", ch(145)}},
    {"alt_gr_character_the_code_page_lacks",
     {press('e', KMOD_RALT), text("€"), press('x'), text("x")},
     {"x"}},
    {"alt_enter_toggles_full_screen",
     {press(SDLK_RETURN, KMOD_LALT), press(SDLK_KP_ENTER, KMOD_LALT),
      press(SDLK_RETURN, KMOD_RALT)},
     {},
     3},
};
INSTANTIATE_TEST_SUITE_P(Alt, SdlKeys, testing::ValuesIn(alt_cases), case_name);

// Presses of modifiers and locks alone, keys without a code, and every release give no key
// strings.
const Case ignored_key_cases[] = {
    {"modifiers_alone",
     {press(SDLK_LSHIFT, KMOD_LSHIFT), press(SDLK_RSHIFT, KMOD_RSHIFT),
      press(SDLK_LCTRL, KMOD_LCTRL), press(SDLK_RCTRL, KMOD_RCTRL), press(SDLK_LALT, KMOD_LALT),
      press(SDLK_RALT, KMOD_RALT), press(SDLK_LGUI, KMOD_LGUI), press(SDLK_MODE, KMOD_MODE)},
     {}},
    {"locks_alone",
     {press(SDLK_CAPSLOCK, KMOD_CAPS), press(SDLK_NUMLOCKCLEAR, KMOD_NUM),
      press(SDLK_SCROLLLOCK, KMOD_SCROLL)},
     {}},
    {"keys_without_a_code",
     {press(SDLK_PAUSE), press(SDLK_PRINTSCREEN), press(SDLK_APPLICATION), press(SDLK_F13),
      press(SDL_SCANCODE_TO_KEYCODE(SDL_SCANCODE_UNKNOWN)), press(SDLK_UNKNOWN)},
     {}},
    {"releases",
     {release(SDLK_RIGHT), release('a'), release(SDLK_RETURN), release(SDLK_F4, KMOD_LALT)},
     {}},
};
INSTANTIATE_TEST_SUITE_P(IgnoredKeys, SdlKeys, testing::ValuesIn(ignored_key_cases), case_name);

// Alt+F4 with either alt key is a close request. A quit after a close window event adds nothing,
// so those two events give a single key string.
const Case window_cases[] = {
    {"alt_f4_is_a_close_request",
     {press(SDLK_F4, KMOD_LALT), press(SDLK_F4, KMOD_RALT)},
     {ext(keys::close_request), ext(keys::close_request)}},
    {"close_box_is_a_close_request", {window(SDL_WINDOWEVENT_CLOSE)}, {ext(keys::close_request)}},
    {"quit_adds_nothing_to_the_close_box",
     {window(SDL_WINDOWEVENT_CLOSE), quit()},
     {ext(keys::close_request)}},
    {"other_window_events_give_nothing",
     {window(SDL_WINDOWEVENT_FOCUS_GAINED), window(SDL_WINDOWEVENT_EXPOSED)},
     {}},
};
INSTANTIATE_TEST_SUITE_P(Window, SdlKeys, testing::ValuesIn(window_cases), case_name);

// The literals are split after their hex escapes because a hex escape takes every hex digit after
// it: "\xc3a" would be one escape, while "\xc3" "a" keeps a as a letter. In each case the bad
// bytes are dropped and the valid letters around them kept.
const Case invalid_text_cases[] = {
    {"truncated_sequence_at_the_end", {text("a\xc3")}, {"a"}},
    {"truncated_sequence_before_a_letter",
     {text("\xc3"
           "a"),
      text("\xe2\x82"
           "b")},
     {"a", "b"}},
    {"stray_continuation_bytes",
     {text("\xa9\x80"
           "c")},
     {"c"}},
    {"overlong_forms",
     {text("\xc0\xaf"
           "\xe0\x80\xaf"
           "d")},
     {"d"}},
    {"bytes_never_in_utf8",
     {text("\xff\xfe"
           "f")},
     {"f"}},
};
INSTANTIATE_TEST_SUITE_P(InvalidText, SdlKeys, testing::ValuesIn(invalid_text_cases), case_name);

// With nullptr as the next event, only this event's own keys are returned, and nothing is
// consumed.
std::vector<std::string> keys_of(const SDL_Event& event) {
    const TranslatedEvent translated = translate_event(event, nullptr);
    return {translated.keys().begin(), translated.keys().end()};
}

TEST(SdlKeysText, AFullBufferWithoutEndIsReadToItsLastByteOnly) {
    // Exactly one "z" per buffer byte: reading past the buffer would pick up the z bytes beyond it
    // and give more.
    EXPECT_EQ(keys_of(full_text('z', 'z')),
              std::vector<std::string>(sizeof SDL_TextInputEvent::text, "z"));
}

TEST(SdlKeysText, ASequenceCutByTheBufferEndIsDropped) {
    // The byte after the buffer would complete the last one into an é.
    SDL_Event event = full_text('y', '\xa9');
    // Only the last buffer byte is replaced; the expected keys are the y bytes alone, one fewer
    // than the buffer size, so the sequence it starts gives no key.
    event.text.text[sizeof event.text.text - 1] = '\xc3';
    EXPECT_EQ(keys_of(event), std::vector<std::string>(sizeof event.text.text - 1, "y"));
}

}  // namespace
