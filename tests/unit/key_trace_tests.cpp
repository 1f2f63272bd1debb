#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "screen/key_trace.h"

namespace {

using screen::KeyStage;
using screen::KeyTrace;

// A step of a backend and the program: a key event received, or a later stage.
struct Step {
    bool received = false;
    KeyStage stage = KeyStage::received;
};
constexpr Step received{true};
constexpr Step at(KeyStage stage) {
    return {false, stage};
}

// Which stages each trace holds, as a string of their first letters ('.' where absent).
std::string stages_of(const KeyTrace::Entry& entry) {
    const std::string letters = "srqrhtap";
    std::string shown;
    for (std::size_t i = 0; i < entry.size(); ++i) shown += entry[i] ? letters[i] : '.';
    return shown;
}

TEST(KeyTrace, NotesEachStageOnlyAfterTheOneBeforeAndOnlyTheFirstTime) {
    struct Case {
        std::string what;
        std::vector<Step> steps;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"every stage in order, with the server's acknowledgement",
         {received, at(KeyStage::queued), at(KeyStage::read), at(KeyStage::handed_over),
          at(KeyStage::taken), at(KeyStage::acknowledged), at(KeyStage::pass_ended)},
         {".rqrhtap"}},
        {"a pass that ends without an acknowledgement",
         {received, at(KeyStage::queued), at(KeyStage::read), at(KeyStage::handed_over),
          at(KeyStage::taken), at(KeyStage::pass_ended)},
         {".rqrht.p"}},
        {"stages before the key came: the spinning loop's handovers and passes",
         {at(KeyStage::handed_over), at(KeyStage::taken), at(KeyStage::pass_ended), received,
          at(KeyStage::handed_over), at(KeyStage::taken), at(KeyStage::queued)},
         {".rq....."}},
        {"a pass that took the picture before the key was drawn",
         {received, at(KeyStage::queued), at(KeyStage::taken), at(KeyStage::pass_ended),
          at(KeyStage::read), at(KeyStage::handed_over), at(KeyStage::taken)},
         {".rqrht.."}},
        {"an acknowledgement of a show before the pass took the key's picture",
         {received, at(KeyStage::queued), at(KeyStage::read), at(KeyStage::handed_over),
          at(KeyStage::acknowledged), at(KeyStage::taken), at(KeyStage::pass_ended)},
         {".rqrht.p"}},
        {"two keys: the second key's stages go to its own trace",
         {received, at(KeyStage::queued), at(KeyStage::read), received, at(KeyStage::queued)},
         {".rqr....", ".rq....."}},
        {"a stage with no key received", {at(KeyStage::queued), at(KeyStage::read)}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KeyTrace trace;
        trace.start();
        for (const Step& step : c.steps) {
            if (step.received) {
                trace.note_received();
            } else {
                trace.note(step.stage);
            }
        }
        std::vector<std::string> shown;
        for (const KeyTrace::Entry& entry : trace.stop()) shown.push_back(stages_of(entry));
        EXPECT_EQ(shown, c.expected);
    }
}

TEST(KeyTrace, KeepsTheStagesTimesInOrderAndTheSystemsTime) {
    KeyTrace trace;
    trace.start();
    const auto pressed = KeyTrace::Clock::now() - std::chrono::milliseconds(3);
    trace.note_received(pressed);
    for (const KeyStage stage : {KeyStage::queued, KeyStage::read, KeyStage::handed_over,
                                 KeyStage::taken, KeyStage::acknowledged, KeyStage::pass_ended}) {
        trace.note(stage);
    }
    const auto entries = trace.stop();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0][0], pressed);
    for (std::size_t i = 1; i < entries[0].size(); ++i) {
        ASSERT_TRUE(entries[0][i]) << screen::key_stage_name(static_cast<KeyStage>(i));
        EXPECT_LE(*entries[0][i - 1], *entries[0][i])
            << screen::key_stage_name(static_cast<KeyStage>(i));
    }
}

TEST(KeyTrace, RecordsNothingWhenOffOrAfterStop) {
    KeyTrace trace;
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
    const Case cases[] = {
        {"the same millisecond", 5'000'123, 5'000'123, 5'000'123},
        {"7 ms before", 5'000'123, 5'000'116, 5'000'116},
        {"past a wrap of the server's 32 bits", (std::int64_t{1} << 32) + 2, 0xFFFF'FFFEu,
         (std::int64_t{1} << 32) - 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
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
    EXPECT_EQ(screen::key_trace_text({first, second}), "- 1500 2500 - - - - -\n7 - - - - - - -\n");
}

}  // namespace
