// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The draw of the secret and the state steps of a new game.
#include "game/new_zahl.h"
#include "platform/desktop/clock_generator.h"

#include <gtest/gtest.h>

#include <deque>
#include <iterator>
#include <set>
#include <stdexcept>
#include <vector>

namespace {

// Digits come from a script; every pause advances a virtual clock, and every reseed records
// the clock reading it would use.
struct ScriptedGenerator : game::Generator {
    std::deque<int32_t> digits; // 1 to 9, as the secret should read
    int64_t* clock = nullptr;
    std::vector<int64_t> seeds;

    void reseedFromClock() override { seeds.push_back(*clock); }
    int32_t drawBelow9() override {
        if (digits.empty()) {
            ADD_FAILURE() << "the draw asked for more digits than scripted";
            return 0;
        }
        const int32_t d = digits.front();
        digits.pop_front();
        return d - 1;
    }
};

struct Draw {
    std::vector<int32_t> script;
    int32_t d1, d2, d3;
    size_t reseeds;
};

class NewZahlTest : public ::testing::TestWithParam<Draw> {};

TEST_P(NewZahlTest, RejectedDrawIsReplacedWholeBySeedsThatAreLater) {
    int64_t clock = 1000;
    ScriptedGenerator gen;
    gen.clock = &clock;
    gen.digits.assign(GetParam().script.begin(), GetParam().script.end());
    game::GameState state;
    game::NewZahl(state, gen, [&](int32_t ms) { clock += ms; });

    EXPECT_EQ(state.SecretDigit1, GetParam().d1);
    EXPECT_EQ(state.SecretDigit2, GetParam().d2);
    EXPECT_EQ(state.SecretDigit3, GetParam().d3);
    EXPECT_EQ(gen.seeds.size(), GetParam().reseeds);
    EXPECT_TRUE(gen.digits.empty()) << "a scripted digit was left undrawn";
    for (size_t i = 1; i < gen.seeds.size(); ++i) {
        EXPECT_GE(gen.seeds[i], gen.seeds[i - 1] + 3);
    }
    EXPECT_EQ(state.SecretNumber, 0) << "the draw must not form the number";
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, NewZahlTest,
    ::testing::Values(Draw{{1, 2, 3}, 1, 2, 3, 1},          // accepted at once
                      Draw{{5, 5, 2, 1, 2, 3}, 1, 2, 3, 2}, // first two equal
                      Draw{{5, 2, 5, 7, 8, 9}, 7, 8, 9, 2}, // first and third equal
                      Draw{{5, 2, 2, 9, 8, 7}, 9, 8, 7, 2}, // last two equal
                      Draw{{5, 5, 5, 1, 2, 3}, 1, 2, 3, 2}, // the third test reads the redraw
                      Draw{{4, 4, 1, 3, 3, 3, 6, 1, 2}, 6, 1, 2, 3} // a redraw that is rejected too
                      ));

TEST(NewZahl, GameDrawnInsideThePauseLeavesDifferentDigits) {
    int64_t clock = 0;
    ScriptedGenerator gen;
    gen.clock = &clock;
    // The outer draw takes 3; the nested game then draws 7, 8, 9; the outer one goes on with 3, 4.
    gen.digits = {3, 7, 8, 9, 3, 4};
    game::GameState state;
    bool nested = false;
    game::PauseFn pause = [&](int32_t ms) {
        clock += ms;
        if (!nested) {
            nested = true;
            game::NewZahl(state, gen, [&](int32_t m) { clock += m; });
        }
    };
    game::NewZahl(state, gen, pause);
    // The outer draw goes on over the nested game's digits: its first digit is the nested 7,
    // and its own 3 and 4 complete a valid secret without a redraw.
    EXPECT_EQ(state.SecretDigit1, 7);
    EXPECT_EQ(state.SecretDigit2, 3);
    EXPECT_EQ(state.SecretDigit3, 4);
    EXPECT_EQ(gen.seeds.size(), 2u);
    EXPECT_TRUE(gen.digits.empty());
}

TEST(NewZahl, RealDrawsAreValidAndReachEverySecret) {
    int64_t clock = 12 * 3600 * 1000;
    platform::ClockGenerator gen([&] { return clock; });
    std::set<int32_t> seen;
    game::GameState state;
    for (int i = 0; i < 100000; ++i) {
        game::NewZahl(state, gen, [&](int32_t ms) { clock += ms; });
        const int32_t a = state.SecretDigit1, b = state.SecretDigit2, c = state.SecretDigit3;
        ASSERT_TRUE(a >= 1 && a <= 9 && b >= 1 && b <= 9 && c >= 1 && c <= 9) << a << b << c;
        ASSERT_TRUE(a != b && a != c && b != c) << a << b << c;
        seen.insert(100 * a + 10 * b + c);
    }
    EXPECT_EQ(seen.size(), 504u);
    EXPECT_EQ(*seen.begin(), 123);
    EXPECT_EQ(*seen.rbegin(), 987);
}

// The real generator, with every seed it takes recorded; it gives up after a bound rather than
// let a draw that never ends hang the test.
struct RecordingGenerator : game::Generator {
    explicit RecordingGenerator(platform::ClockGenerator::Clock clock) : real(std::move(clock)) {}
    void reseedFromClock() override {
        if (seeds.size() >= 10000) {
            throw std::runtime_error("the draw does not end");
        }
        real.reseedFromClock();
        seeds.push_back(real.lastSeed());
    }
    int32_t drawBelow9() override { return real.drawBelow9(); }
    platform::ClockGenerator real;
    std::vector<uint32_t> seeds;
};

bool Rejects(uint32_t seed) {
    platform::ClockGenerator gen([seed] { return int64_t{seed}; });
    gen.reseedFromClock();
    const int32_t a = gen.drawBelow9(), b = gen.drawBelow9(), c = gen.drawBelow9();
    return a == b || a == c || b == c;
}

TEST(NewZahl, FrozenClockAtRejectingSeedsStillEndsOnAFlatStack) {
    // A time of day whose seed and the two after it all give a rejected draw.
    uint32_t frozen = 9 * 3600 * 1000;
    while (!(Rejects(frozen) && Rejects(frozen + 1) && Rejects(frozen + 2))) {
        ++frozen;
    }
    RecordingGenerator gen([frozen] { return int64_t{frozen}; });
    std::vector<const void*> frames; // the pause's stack frame, once per draw
    game::GameState state;
    ASSERT_NO_THROW(game::NewZahl(state, gen, [&](int32_t ms) {
        if (ms == 1) {
            frames.push_back(__builtin_frame_address(0));
        }
    }));
    const int32_t a = state.SecretDigit1, b = state.SecretDigit2, c = state.SecretDigit3;
    EXPECT_TRUE(a != b && a != c && b != c) << a << b << c;
    ASSERT_GE(gen.seeds.size(), 4u);
    for (size_t i = 0; i < gen.seeds.size(); ++i) {
        EXPECT_EQ(gen.seeds[i], frozen + i) << "each redraw goes on past the last seed";
    }
    ASSERT_EQ(frames.size(), gen.seeds.size());
    for (const void* frame : frames) {
        EXPECT_EQ(frame, frames.front()) << "a redraw deepened the stack";
    }
}

TEST(ClockGenerator, SeedsWithTheTimeOfDayWheneverTheClockHasMoved) {
    struct Step {
        int64_t reading;
        uint32_t seed;
    };
    // Standing still, moving but not yet past the seeds used, moving on, going back (midnight,
    // or the clock set back), standing still again.
    const Step steps[] = {{500, 500}, {500, 501},           {500, 502}, {501, 503}, {503, 504},
                          {900, 900}, {86399999, 86399999}, {2, 2},     {2, 3},     {2, 4},
                          {1, 1}};
    size_t next = 0;
    platform::ClockGenerator gen([&] { return steps[next].reading; });
    for (; next < std::size(steps); ++next) {
        gen.reseedFromClock();
        EXPECT_EQ(gen.lastSeed(), steps[next].seed) << "reading " << steps[next].reading;
    }
}

TEST(ClockGenerator, DrawsAreUniformBelowNine) {
    platform::ClockGenerator gen([] { return int64_t{4711}; });
    gen.reseedFromClock();
    std::array<int, 9> counts{};
    const int n = 900000;
    for (int i = 0; i < n; ++i) {
        const int32_t d = gen.drawBelow9();
        ASSERT_GE(d, 0);
        ASSERT_LE(d, 8);
        ++counts[static_cast<size_t>(d)];
    }
    for (int c : counts) {
        EXPECT_NEAR(c, n / 9, n / 9 / 50); // within 2%
    }
}

TEST(ClockGenerator, SeedIsTheTimeOfDay) {
    const int64_t ms = platform::MillisecondsSinceMidnightUtc();
    EXPECT_GE(ms, 0);
    EXPECT_LT(ms, 86400000);
    const time_t now = time(nullptr);
    tm utc{};
    gmtime_r(&now, &utc);
    const int64_t seconds = (utc.tm_hour * 60 + utc.tm_min) * 60 + utc.tm_sec;
    EXPECT_NEAR(static_cast<double>(ms / 1000), static_cast<double>(seconds), 2.0);
}

TEST(GameState, EveryFieldIsZeroAtStart) {
    const game::GameState s;
    for (int32_t v : {s.DialDigit1, s.DialDigit2, s.DialDigit3, s.SecretDigit1, s.SecretDigit2,
                      s.SecretDigit3, s.SecretNumber, s.GuessNumber, s.AttemptNo}) {
        EXPECT_EQ(v, 0);
    }
    for (int32_t entry : s.GuessHistory) {
        EXPECT_EQ(entry, game::EmptyEntry);
    }
}

TEST(NewGameSteps, ResetTheStateAsAGameStarts) {
    game::GameState s;
    s.DialDigit1 = 4;
    s.DialDigit2 = 7;
    s.DialDigit3 = 9;
    s.AttemptNo = 10;
    s.GuessHistory.fill(345);
    s.SecretDigit1 = 8;
    s.SecretDigit2 = 1;
    s.SecretDigit3 = 5;

    game::ComputeSecretNumber(s);
    game::ResetDials(s);
    EXPECT_EQ(s.SecretNumber, 815);
    EXPECT_EQ(s.DialDigit1, 0);
    EXPECT_EQ(s.DialDigit2, 0);
    EXPECT_EQ(s.DialDigit3, 0);
    EXPECT_EQ(s.AttemptNo, 10) << "the attempt counter is reset only after the animation";

    game::ResetAttempts(s);
    EXPECT_EQ(s.AttemptNo, 1);
    for (int32_t entry : s.GuessHistory) {
        EXPECT_EQ(entry, game::EmptyEntry);
    }
    EXPECT_EQ(s.SecretNumber, 815);
}

} // namespace
