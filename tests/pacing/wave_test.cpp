// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Wave on a recording sound service and a recording pause.
#include "pacing/wave.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// Records each call as one line, so the order of plays and pauses can be read off.
struct Recorder {
    std::vector<std::string> log;
};

class RecordingSound : public platform::SoundService {
  public:
    explicit RecordingSound(Recorder& r, bool result = true) : r_(r), result_(result) {}
    bool play(const char* fileName) override {
        r_.log.push_back("play " + std::string(fileName));
        return result_;
    }

  private:
    Recorder& r_;
    bool result_;
};

pacing::DelayFn RecordingDelay(Recorder& r) {
    return [&r](int32_t ms) { r.log.push_back("delay " + std::to_string(ms)); };
}

// A name whose every position can be told apart from its neighbours.
std::string Letters(std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
        s += static_cast<char>('a' + i % 26);
    }
    return s;
}

TEST(Wave, PlaysTheCueFileThenPausesAndLeavesTheCallersNameAlone) {
    Recorder r;
    RecordingSound sound(r);
    const pacing::SoundCue cue = "hotclik";
    pacing::Wave(sound, RecordingDelay(r), cue, 500);
    EXPECT_EQ(r.log, (std::vector<std::string>{"play hotclik.wav", "delay 500"}));
    EXPECT_EQ(cue, "hotclik");
}

struct NameCase {
    std::string cue;
    std::string fileName;
};

void PrintTo(const NameCase& c, std::ostream* os) {
    *os << c.cue.size() << "-byte cue \"" << c.cue.substr(0, 12) << "\"";
}

class WaveFileName : public testing::TestWithParam<NameCase> {};

TEST_P(WaveFileName, IsTheCueWithExtensionCutAt255OrAtAZeroByte) {
    Recorder r;
    RecordingSound sound(r);
    pacing::Wave(sound, RecordingDelay(r), GetParam().cue, 0);
    ASSERT_EQ(r.log.size(), 2u);
    EXPECT_EQ(r.log[0], "play " + GetParam().fileName);
}

INSTANTIATE_TEST_SUITE_P(
    Names, WaveFileName,
    testing::Values(NameCase{"laser", "laser.wav"}, NameCase{"", ".wav"},
                    // 250 + 4 fits; 251 + 4 fills the 255 exactly; beyond that the tail goes.
                    NameCase{Letters(250), Letters(250) + ".wav"},
                    NameCase{Letters(251), Letters(251) + ".wav"},
                    NameCase{Letters(252), Letters(252) + ".wa"},
                    NameCase{Letters(300), Letters(255)},
                    NameCase{std::string("hot\0clik", 8), "hot"},
                    NameCase{std::string("\0next", 5), ""},
                    // A zero byte past the cut changes nothing.
                    NameCase{Letters(260) + std::string(1, '\0') + "x", Letters(255)},
                    // Windows-1252 bytes go through as they are.
                    NameCase{"b\xe4r", "b\xe4r.wav"}));

struct PauseCase {
    int32_t pauseMs;
    bool played;
};

void PrintTo(const PauseCase& c, std::ostream* os) {
    *os << c.pauseMs << " ms, played " << c.played;
}

class WavePause : public testing::TestWithParam<PauseCase> {};

TEST_P(WavePause, IsHandedOnUnchangedWhetherOrNotTheSoundPlayed) {
    Recorder r;
    RecordingSound sound(r, GetParam().played);
    pacing::Wave(sound, RecordingDelay(r), "boo", GetParam().pauseMs);
    EXPECT_EQ(r.log, (std::vector<std::string>{"play boo.wav",
                                               "delay " + std::to_string(GetParam().pauseMs)}));
}

INSTANTIATE_TEST_SUITE_P(Lengths, WavePause,
                         testing::Values(PauseCase{0, true}, PauseCase{-1, true},
                                         PauseCase{INT32_MIN, false}, PauseCase{300, false},
                                         PauseCase{5000, true}, PauseCase{INT32_MAX, false}));

TEST(Wave, ACueStartedInsideThePauseCutsInBeforeTheOuterPauseEnds) {
    // As a dial press handled during the pause after a win: its cue starts, pauses, and
    // returns, and only then does the outer pause end.
    Recorder r;
    RecordingSound sound(r);
    int depth = 0;
    pacing::DelayFn delay = [&](int32_t ms) {
        r.log.push_back("delay " + std::to_string(ms) + " begins");
        if (depth++ == 0) {
            pacing::Wave(sound, delay, "laser", 1000);
        }
        r.log.push_back("delay " + std::to_string(ms) + " ends");
    };
    pacing::Wave(sound, delay, "hiscore", 5000);
    r.log.push_back("returned");
    EXPECT_EQ(r.log, (std::vector<std::string>{"play hiscore.wav", "delay 5000 begins",
                                               "play laser.wav", "delay 1000 begins",
                                               "delay 1000 ends", "delay 5000 ends", "returned"}));
}

} // namespace
