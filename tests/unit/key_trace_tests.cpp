/*
 * Tests for the key trace, which stamps each received key with the time it reaches each stage,
 * from receipt through the end of the pass that shows it. Scripted steps are fed to a started
 * trace: received events, looks of the drawing loop, and named stages. stop then gives one entry
 * per received key, with a slot for each stage. The cases check that a stage is noted only after
 * the one before it and only once, that notes outside start and stop are not kept, how X server
 * and wrapping-counter milliseconds become times of the trace's clock, and the text written for
 * each key.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "screen/key_trace.h"

namespace {

using screen::KeyStage;
using screen::KeyTrace;

// A step of a backend and the program: a key event received, a look of the drawing loop for a
// key, or a later stage.
struct Step {
    // kind chooses which trace call the step makes; at is read only for stage steps.
    enum Kind { received, look, stage } kind;
    KeyStage at = KeyStage::received;
};
constexpr Step received{Step::received};
constexpr Step look{Step::look};
constexpr Step at(KeyStage stage) {
    return {Step::stage, stage};
}

// Which stages each trace holds, as a string of their first letters ('.' where absent).
std::string stages_of(const KeyTrace::Entry& entry) {
    // One letter per slot of the entry, in slot order, so ".rqrhdtap" reads slot by slot with slot
    // 0 absent.
    const std::string letters = "srqrhdtap";
    std::string shown;
    for (std::size_t i = 0; i < entry.size(); ++i) shown += entry[i] ? letters[i] : '.';
    return shown;
}

// A key read by the drawing loop and drawn: the look that reads it, the operation after it, and
// the two looks after that.
const std::vector<Step> read_and_drawn = {
    look, at(KeyStage::read), at(KeyStage::handed_over), look, at(KeyStage::handed_over), look};

// Appends b to a, letting cases be built from shared step lists.
std::vector<Step> operator+(std::vector<Step> a, const std::vector<Step>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(KeyTrace, NotesEachStageOnlyAfterTheOneBeforeAndOnlyTheFirstTime) {
    struct Case {
        std::string what;
        std::vector<Step> steps;
        std::vector<std::string> expected;
    };
    // In these cases a stage that comes too early is dropped, not held: taken or pass_ended before
    // drawn, acknowledged before taken or after pass_ended, and anything before the key was
    // received. A single look after the handover does not note drawn, and the stages after it are
    // lost.
    const Case cases[] = {
        {"every stage in order, with the server's acknowledgement",
         std::vector{received, at(KeyStage::queued)} + read_and_drawn +
             std::vector{at(KeyStage::taken), at(KeyStage::acknowledged), at(KeyStage::pass_ended)},
         {".rqrhdtap"}},
        {"a pass that ends without an acknowledgement",
         std::vector{received, at(KeyStage::queued)} + read_and_drawn +
             std::vector{at(KeyStage::taken), at(KeyStage::pass_ended)},
         {".rqrhdt.p"}},
        {"drawn only at the second look after the read",
         {received, at(KeyStage::queued), look, at(KeyStage::read), at(KeyStage::handed_over), look,
          at(KeyStage::taken), at(KeyStage::pass_ended)},
         {".rqrh...."}},
        {"the line read, which notes the key drawn itself",
         {received, at(KeyStage::queued), at(KeyStage::read), at(KeyStage::handed_over),
          at(KeyStage::drawn), at(KeyStage::taken), at(KeyStage::pass_ended)},
         {".rqrhdt.p"}},
        {"stages before the key came: the spinning loop's looks, handovers and passes",
         {look, look, at(KeyStage::handed_over), at(KeyStage::taken), at(KeyStage::pass_ended),
          received, at(KeyStage::handed_over), look, look, at(KeyStage::taken),
          at(KeyStage::queued)},
         {".rq......"}},
        {"a pass that took the picture before the key was drawn whole",
         std::vector{received, at(KeyStage::queued), look, at(KeyStage::read),
                     at(KeyStage::handed_over), at(KeyStage::taken), at(KeyStage::pass_ended), look,
                     look, at(KeyStage::taken)},
         {".rqrhdt.."}},
        {"an acknowledgement of a show before the pass took the key's picture",
         std::vector{received, at(KeyStage::queued)} + read_and_drawn +
             std::vector{at(KeyStage::acknowledged), at(KeyStage::taken), at(KeyStage::pass_ended)},
         {".rqrhdt.p"}},
        {"no acknowledgement after the pass ended: a pass that had nothing left to show",
         std::vector{received, at(KeyStage::queued)} + read_and_drawn +
             std::vector{at(KeyStage::taken), at(KeyStage::pass_ended), at(KeyStage::acknowledged)},
         {".rqrhdt.p"}},
        {"two keys: the second key's stages go to its own trace",
         {received, at(KeyStage::queued), at(KeyStage::read), received, at(KeyStage::queued)},
         {".rqr.....", ".rq......"}},
        {"a stage with no key received", {at(KeyStage::queued), at(KeyStage::read), look}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KeyTrace trace;
        // Each case gets a fresh trace, so its entries hold only that case's keys.
        trace.start();
        for (const Step& step : c.steps) {
            switch (step.kind) {
                case Step::received:
                    trace.note_received();
                    break;
                case Step::look:
                    trace.note_look();
                    break;
                case Step::stage:
                    trace.note(step.at);
                    break;
            }
        }
        std::vector<std::string> shown;
        // stop gives one entry per received key, in the order received; a case with no received
        // key gives none.
        for (const KeyTrace::Entry& entry : trace.stop()) shown.push_back(stages_of(entry));
        EXPECT_EQ(shown, c.expected);
    }
}

TEST(KeyTrace, KeepsTheStagesTimesInOrderAndTheSystemsTime) {
    KeyTrace trace;
    trace.start();
    // The press time is set 3 ms in the past so that it comes before every stage stamped now.
    const auto pressed = KeyTrace::Clock::now() - std::chrono::milliseconds(3);
    trace.note_received(pressed);
    for (const KeyStage stage :
         {KeyStage::queued, KeyStage::read, KeyStage::handed_over, KeyStage::drawn, KeyStage::taken,
          KeyStage::acknowledged, KeyStage::pass_ended}) {
        trace.note(stage);
    }
    const auto entries = trace.stop();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0][0], pressed);
    // Every slot after the first must be set and no earlier than the one before it.
    for (std::size_t i = 1; i < entries[0].size(); ++i) {
        ASSERT_TRUE(entries[0][i]) << screen::key_stage_name(static_cast<KeyStage>(i));
        EXPECT_LE(*entries[0][i - 1], *entries[0][i])
            << screen::key_stage_name(static_cast<KeyStage>(i));
    }
}

TEST(KeyTrace, RecordsNothingWhenOffOrAfterStop) {
    KeyTrace trace;
    // These notes come before start and are not kept; start then stop gives nothing, and a key
    // noted after stop is not kept by the next start.
    trace.note_received();
    trace.note(KeyStage::queued);
    trace.start();
    EXPECT_TRUE(trace.on());
    EXPECT_TRUE(trace.stop().empty());
    EXPECT_FALSE(trace.on());
    trace.note_received();
    trace.start();
    EXPECT_TRUE(trace.stop().empty());
}

TEST(KeyTrace, TakesAnXServersWrappedMillisecondsAsATimeOfThisClock) {
    using std::chrono::milliseconds;
    struct Case {
        std::string what;
        std::int64_t now_ms;
        std::uint32_t server_ms;
        std::int64_t expected_ms;
    };
    // In the wrap case, now is 2^32 + 2 ms and the server gives 0xFFFFFFFE, 4 ms earlier modulo
    // 2^32, so the result is 2^32 − 2 ms.
    const Case cases[] = {
        {"the same millisecond", 5'000'123, 5'000'123, 5'000'123},
        {"7 ms before", 5'000'123, 5'000'116, 5'000'116},
        {"past a wrap of the server's 32 bits", (std::int64_t{1} << 32) + 2, 0xFFFF'FFFEu,
         (std::int64_t{1} << 32) - 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The extra 400 µs do not reach the result, which lands on the server's whole millisecond.
        const KeyTrace::Clock::time_point now{milliseconds(c.now_ms) +
                                              std::chrono::microseconds(400)};
        EXPECT_EQ(screen::from_x_server_time(c.server_ms, now),
                  KeyTrace::Clock::time_point{milliseconds(c.expected_ms)});
    }
}

TEST(KeyTrace, TakesAWrappingCounterOfMillisecondsAsATimeOfThisClock) {
    const KeyTrace::Clock::time_point now{std::chrono::milliseconds(90'000)};
    struct Case {
        std::string what;
        std::uint32_t event_ms;
        std::uint32_t counter_now_ms;
        std::chrono::milliseconds before_now;
    };
    const Case cases[] = {
        {"the same millisecond", 1'000, 1'000, std::chrono::milliseconds(0)},
        {"12 ms before", 988, 1'000, std::chrono::milliseconds(12)},
        {"before the counter wrapped", 0xFFFF'FFF0u, 5, std::chrono::milliseconds(21)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(screen::from_counter_time(c.event_ms, c.counter_now_ms, now), now - c.before_now)
            << c.what;
    }
}

TEST(KeyTrace, WritesOneLineOfNanosecondsPerKey) {
    KeyTrace::Entry first;
    first[1] = KeyTrace::Clock::time_point{std::chrono::nanoseconds(1500)};
    first[2] = KeyTrace::Clock::time_point{std::chrono::nanoseconds(2500)};
    KeyTrace::Entry second;
    second[0] = KeyTrace::Clock::time_point{std::chrono::nanoseconds(7)};
    // Each key gives one line of nine fields in slot order, as nanoseconds of the clock, with '-'
    // for an unset slot.
    EXPECT_EQ(screen::key_trace_text({first, second}),
              "- 1500 2500 - - - - - -\n7 - - - - - - - -\n");
}

}  // namespace
