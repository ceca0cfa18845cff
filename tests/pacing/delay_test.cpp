// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The pause's algorithm on a scripted clock and event source.
#include "pacing/delay.h"
#include "platform/loop/loop_state.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <vector>

namespace {

// A clock that stands still unless a test changes its value. In these tests the pump's reaction
// moves it; if nothing did, a positive pause would not end.
struct FakeTicks : platform::Ticks {
    uint32_t value = 0;
    uint32_t now() override { return value; }
};

// Each poll records the wait it was allowed, then runs the scripted reaction (advance the
// clock, run a nested handler, ...).
struct FakePump : platform::EventPump {
    FakePump() : EventPump(loop) {}
    platform::LoopState loop{{}};
    std::vector<int32_t> waits;
    // The call number starts at 1, since the wait is recorded before the reaction runs. It counts
    // nested polls as well, because they go through the same pump.
    std::function<void(int call, int32_t maxWait)> onPoll;
    void poll(int32_t maxWait) override {
        // Recorded before the reaction, so an outer poll stands ahead of the polls nested in it.
        waits.push_back(maxWait);
        if (onPoll) {
            onPoll(static_cast<int>(waits.size()), maxWait);
        }
    }
};

// A pause without length must return without a single poll, so no pending event gets handled in
// passing. INT32_MIN is the limit of the range.
TEST(Delay, ZeroOrNegativeTakesNoEvent) {
    for (int32_t length : {0, -1, -500, INT32_MIN}) {
        FakeTicks ticks;
        FakePump pump;
        pump.onPoll = [&](int, int32_t) { ticks.value += 1; };
        pacing::Delay(ticks, pump, length);
        EXPECT_TRUE(pump.waits.empty()) << length;
    }
}

TEST(Delay, OneMillisecondEndsAtTheNextTick) {
    FakeTicks ticks;
    ticks.value = 777;
    FakePump pump;
    // The counter stands still for three polls, then advances once.
    pump.onPoll = [&](int call, int32_t) {
        // Until the fourth poll no time has passed, so the remaining time, and with it the allowed
        // wait, stays at 1. Being woken early does not end the pause.
        if (call == 4) {
            ticks.value += 1;
        }
    };
    pacing::Delay(ticks, pump, 1);
    EXPECT_EQ(pump.waits, (std::vector<int32_t>{1, 1, 1, 1}));
}

TEST(Delay, NeverWaitsPastTheRemainingTime) {
    FakeTicks ticks;
    FakePump pump;
    pump.onPoll = [&](int, int32_t maxWait) {
        // Uses up a little more than half of the allowed wait. From 500 it takes 251 and leaves
        // 249, then 125 and leaves 124, and so on down to 2, which takes 2 and leaves 0.
        ticks.value += static_cast<uint32_t>(maxWait / 2 + 1);
    };
    pacing::Delay(ticks, pump, 500);
    EXPECT_EQ(pump.waits, (std::vector<int32_t>{500, 249, 124, 61, 30, 14, 6, 2}));
    EXPECT_EQ(ticks.value, 500u);
}

TEST(Delay, WrapOfTheCounterChangesNothing) {
    // The starts cover no wrap, a wrap at the third poll (16 ticks away, 7 per poll), one at the
    // first poll, and the crossing of the signed limit. Elapsed time has to be an unsigned
    // difference, not a comparison with an absolute deadline.
    for (uint32_t start : {0u, 0xFFFFFFF0u, 0xFFFFFFFFu, 0x7FFFFFF0u}) {
        FakeTicks ticks;
        ticks.value = start;
        FakePump pump;
        pump.onPoll = [&](int, int32_t) { ticks.value += 7; };
        pacing::Delay(ticks, pump, 100);
        EXPECT_EQ(pump.waits.size(), 15u) << start; // 15 * 7 = 105 is the first reading >= 100
        EXPECT_EQ(static_cast<uint32_t>(ticks.value - start), 105u);
    }
}

TEST(Delay, NestedHandlerPastTheDeadlineEndsTheOuterPauseAtOnce) {
    FakeTicks ticks;
    FakePump pump;
    int depth = 0;
    int outerPolls = 0;
    pump.onPoll = [&](int, int32_t) {
        // The depth tells the outer poll from the nested ones. Without it each nested poll would
        // start another pause, without end.
        if (depth == 0) {
            ++outerPolls;
            ++depth;
            pacing::Delay(ticks, pump, 500); // a nested handler with its own, longer pause
            --depth;
        } else {
            ticks.value += 10;
        }
    };
    pacing::Delay(ticks, pump, 100);
    EXPECT_EQ(outerPolls, 1);
    // The nested pause took 50 polls of 10 ticks. Back in the outer one, 500 have passed of its
    // 100, so it ends without polling again.
    EXPECT_EQ(ticks.value, 500u);
}

TEST(Delay, PausesNestAndTheOuterOneRunsOn) {
    FakeTicks ticks;
    FakePump pump;
    std::vector<std::pair<int, uint32_t>> finished; // (depth, tick) in the order pauses end
    int depth = 0;
    std::function<void(int32_t)> pause = [&](int32_t ms) {
        ++depth;
        pacing::Delay(ticks, pump, ms);
        // Noted before the depth is lowered, so 2 means the nested pause and 1 the outer one.
        finished.emplace_back(depth, ticks.value);
        --depth;
    };
    pump.onPoll = [&](int call, int32_t) {
        ticks.value += 50;
        // Just the first poll nests. Six further polls take the inner pause from 50 to 350, and
        // then thirteen more of the outer one lead from 350 to 1000.
        if (call == 1) {
            pause(300); // nested at t = 50, ends at t >= 350
        }
    };
    pause(1000);
    ASSERT_EQ(finished.size(), 2u);
    EXPECT_EQ(finished[0].first, 2);
    EXPECT_EQ(finished[0].second, 350u);
    EXPECT_EQ(finished[1].first, 1);
    EXPECT_EQ(finished[1].second, 1000u);
}

TEST(Delay, MakeDelayBindsClockAndPump) {
    FakeTicks ticks;
    FakePump pump;
    // Sleeps for the whole allowed wait, so one poll is enough for the 40 ms; the pause of 0 adds
    // none.
    pump.onPoll = [&](int, int32_t w) { ticks.value += static_cast<uint32_t>(w); };
    const auto delay = pacing::MakeDelay(ticks, pump);
    delay(40);
    delay(0);
    EXPECT_EQ(pump.waits, (std::vector<int32_t>{40}));
}

} // namespace
