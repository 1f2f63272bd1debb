// The picture handed over from the program to the backend: a take gives the latest picture
// published, whole, with the rows that changed since the previous take, however many
// publications came between two takes; and a take beside a program publishing without pause
// never mixes two publications.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <thread>

#include "screen/picture_handover.h"

namespace {

using screen::PictureHandover;
using screen::PictureState;

const std::string block(1, static_cast<char>(219));

class Handover : public testing::Test {
protected:
    PictureHandover handover_;
    TextScreen text_;
    TextScreen::Picture shown_{};
    PictureState state_;

    DirtyRows take() { return handover_.take_into(shown_, state_); }
};

TEST_F(Handover, GivesNothingBeforeTheFirstPublication) {
    text_.print("A");
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(shown_, TextScreen::Picture{});
}

TEST_F(Handover, GivesOnlyTheRowsOfAGlyphPrintedSinceThePreviousTake) {
    handover_.publish(text_);
    take();
    text_.move_to(3, 7);
    text_.print("a");
    handover_.publish(text_);
    const DirtyRows rows = take();
    EXPECT_EQ(rows.first, 28);
    EXPECT_EQ(rows.last, 42);
    EXPECT_EQ(shown_, text_.picture());
    EXPECT_TRUE(take().empty()) << "the same publication was given twice";
}

// The pass was kept off while the program published several times: the rows of every one of
// them come with the take, not only those of the last.
TEST_F(Handover, APassThatMissedPublicationsGetsTheRowsOfAllOfThem) {
    handover_.publish(text_);
    take();
    for (int row : {2, 20, 11}) {
        text_.move_to(row, 5);
        text_.print("x");
        handover_.publish(text_);
    }
    const DirtyRows rows = take();
    EXPECT_LE(rows.first, 14);
    EXPECT_GE(rows.last, 20 * 14);
    EXPECT_EQ(shown_, text_.picture());
}

TEST_F(Handover, AMoveAloneHandsOverWhereTheProgramWorks) {
    handover_.publish(text_);
    take();
    text_.move_to(17, 33);
    handover_.publish(text_);
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(state_.focus, (CellPosition{17, 33}));
    EXPECT_EQ(state_.background, 0);
}

// Random operations, publications and takes in every proportion: after each take the shown
// picture is the last one published, and every row that changed is among the rows given.
struct Mix {
    const char* name;
    double take_chance;  // after each publication
};

void PrintTo(const Mix& mix, std::ostream* out) {
    *out << mix.name;
}

class HandoverMix : public Handover, public testing::WithParamInterface<Mix> {};

TEST_P(HandoverMix, EachTakeShowsTheLastPublishedPictureWithItsChangedRows) {
    std::mt19937 random(20261213);
    std::uniform_int_distribution<int> row(1, text_rows);
    std::uniform_int_distribution<int> column(1, text_columns);
    std::uniform_int_distribution<int> colour(0, 15);
    std::uniform_int_distribution<int> action(0, 19);
    std::bernoulli_distribution take_now(GetParam().take_chance);
    TextScreen::Picture published{};
    PictureState published_state;
    for (int step = 0; step < 3000; ++step) {
        switch (action(random)) {
            case 0:
                text_.clear();
                break;
            case 1:
                text_.move_to(row(random), column(random));
                break;
            case 2:
                text_.move_to(25, 80);
                text_.print("ab");  // scrolls the whole screen
                break;
            default:
                text_.set_foreground(colour(random));
                text_.move_to(row(random), column(random));
                text_.print(block + "z");
                break;
        }
        handover_.publish(text_);
        published = text_.picture();
        published_state = {text_.background(), text_.focus()};
        if (!take_now(random)) continue;

        const TextScreen::Picture before = shown_;
        const DirtyRows rows = take();
        ASSERT_EQ(shown_, published) << "step " << step;
        ASSERT_EQ(state_, published_state) << "step " << step;
        for (int y = 0; y < screen_height; ++y) {
            const bool changed = !std::equal(before.begin() + y * screen_width,
                                             before.begin() + (y + 1) * screen_width,
                                             shown_.begin() + y * screen_width);
            if (changed) {
                ASSERT_TRUE(y >= rows.first && y < rows.last)
                    << "row " << y << " changed but was not given, step " << step;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Takes, HandoverMix,
                         testing::Values(Mix{"AfterEveryPublication", 1.0},
                                         Mix{"AfterOneInThree", 0.33}, Mix{"Seldom", 0.02}),
                         [](const auto& info) { return std::string(info.param.name); });

// The program publishes numbers 1, 2, 3… written as the colours of the first three text rows,
// each row in one colour; the pass takes as fast as it can. A take that mixed two publications
// would show a row of two colours or a number smaller than one already seen.
TEST(HandoverBesideAProgram, TakesNeverMixTwoPublicationsNorGoBack) {
    constexpr int publications = 4000;
    PictureHandover handover;
    std::atomic<bool> done{false};
    std::thread program([&] {
        TextScreen text;
        const std::string row_of_blocks(text_columns, static_cast<char>(219));
        for (int n = 1; n <= publications; ++n) {
            for (int row = 0; row < 3; ++row) {
                text.set_foreground((n >> (4 * row)) & 15);
                text.move_to(row + 1, 1);
                text.print(row_of_blocks);
            }
            handover.publish(text);
        }
        done = true;
    });
    // Joined however the test ends: the program stops by itself.
    struct Joined {
        std::thread& thread;
        ~Joined() { thread.join(); }
    } joined{program};

    TextScreen::Picture shown{};
    PictureState state;
    int seen = 0;
    bool finished = false;
    while (!finished) {
        finished = done;  // one more take after the last publication
        handover.take_into(shown, state);
        int number = 0;
        for (int row = 0; row < 3; ++row) {
            const auto first = shown.begin() + row * cell_height * screen_width;
            const auto colour = *first;
            ASSERT_TRUE(std::all_of(first, first + cell_height * screen_width,
                                    [&](std::uint8_t pixel) { return pixel == colour; }))
                << "text row " << row + 1 << " mixes two publications";
            number |= colour << (4 * row);
        }
        ASSERT_GE(number, seen) << "a take went back to an older publication";
        seen = number;
    }
    EXPECT_EQ(seen, publications);
}

}  // namespace
