// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The libpulse sound service as the player hears it, at the monitor of a private server's null
// sink: cues in turn and cut off, after the quiet spell, soon after the start, long ones, other
// formats, and the bell in place of a cue that cannot be played. The server faults, the choice
// of way and the quiet are in pulse_sound_faults_test.cpp, in the same program.
#include "sound/pulse_sound_fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace pulsetest;

// ---- how the monitor's recording is read ------------------------------------------------------

// Only silence that can be a dropped graph cycle inside one sound is set against a short cue:
// anything else a cue lacks stays missing.
TEST(HeardAtTheMonitor, TakesOnlyWholeCyclesInsideOneSoundForDroppedOnes) {
    struct Case {
        const char* what;
        std::vector<std::pair<int16_t, long>> runs; // level (0: silence) and samples
        long gaps;                                  // counted against LevelA
    };
    const Case cases[] = {
        {"a cycle dropped inside", {{LevelA, 1000}, {0, 512}, {LevelA, 1000}}, 512},
        {"two gaps", {{LevelA, 1000}, {0, 256}, {LevelA, 10}, {0, 1024}, {LevelA, 1}}, 1280},
        {"silence before and after", {{0, 512}, {LevelA, 1000}, {0, 512}}, 0},
        {"not whole cycles", {{LevelA, 1000}, {0, 500}, {LevelA, 1000}}, 0},
        {"longer than any cycle", {{LevelA, 1000}, {0, 8192}, {LevelA, 1000}}, 0},
        {"between two sounds", {{LevelA, 1000}, {0, 512}, {LevelB, 1000}, {LevelA, 10}}, 0},
    };
    for (const Case& c : cases) {
        Heard heard;
        for (const auto& [level, n] : c.runs) {
            const std::vector<int16_t> samples(static_cast<std::size_t>(n), level);
            heard.add(samples.data(), n);
        }
        EXPECT_EQ(heard.gapsIn(LevelA), c.gaps) << c.what;
    }
}

// ---- what the player hears ------------------------------------------------------------------

TEST_F(PulseSound, CuesSoundInTurnAndEachCutsOffTheOneBefore) {
    testwav::WriteLevel(file("long.wav"), LevelA, 3000);
    testwav::WriteLevel(file("short.wav"), LevelB, 200);
    testwav::WriteLevel(file("last.wav"), LevelC, 150);
    auto ears = capture();
    auto sound = service();
    // As the game's cues go: one held by its pause and cut off by the next, one with no
    // pause of its own, and the last played whole.
    std::vector<std::chrono::microseconds> calls(3);
    wave(*sound, "long.wav", 400, &calls[0]);
    wave(*sound, "short.wav", 300, &calls[1]);
    wave(*sound, "last.wav", 0, &calls[2]);
    ASSERT_TRUE(ears->waitFor([](const Heard& h) { return Whole(h, LevelC, 150); }, 2s))
        << ears->report();
    std::this_thread::sleep_for(100ms);

    const Heard heard = ears->heard();
    EXPECT_EQ(heard.levels, (std::vector<int16_t>{LevelA, LevelB, LevelC}));
    // The long cue sounded for its pause, give or take the server's buffering.
    EXPECT_GT(heard.of(LevelA), testwav::SamplesIn(300));
    EXPECT_LT(heard.of(LevelA), testwav::SamplesIn(500));
    ExpectWhole(heard, LevelB, 200);
    ExpectWhole(heard, LevelC, 150);
    for (const auto call : calls) {
        EXPECT_LT(call, CallLimit) << "the play call waited";
    }
}

TEST_F(PulseSound, ACueAfterTheQuietSpellSoundsWholeAgain) {
    testwav::WriteLevel(file("a.wav"), LevelA, 100);
    testwav::WriteLevel(file("b.wav"), LevelB, 120);
    auto ears = capture();
    auto sound = service();
    wave(*sound, "a.wav", 0);
    ASSERT_TRUE(ears->waitFor([](const Heard& h) { return Whole(h, LevelA, 100); }, 2s))
        << ears->report();
    // Past the quiet spell the stream is corked (PipeWire) or closed (PulseAudio).
    const auto end = Clock::now() + 3s;
    while (sound->status().streamRunning && Clock::now() < end) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_FALSE(sound->status().streamRunning);
    wave(*sound, "b.wav", 0);
    ASSERT_TRUE(ears->waitFor([](const Heard& h) { return Whole(h, LevelB, 120); }, 2s))
        << ears->report();
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(ears->heard().levels, (std::vector<int16_t>{LevelA, LevelB}));
    ExpectWhole(ears->heard(), LevelA, 100);
    ExpectWhole(ears->heard(), LevelB, 120);
}

TEST_F(PulseSound, AFirstCueSoonAfterTheStartIsHeardWhole) {
    testwav::WriteLevel(file("a.wav"), LevelA, 200);
    auto ears = capture();
    // As a quick first press after the window shows: the service is connecting meanwhile.
    platform::PulseSoundService sound(options_);
    std::this_thread::sleep_for(200ms);
    wave(sound, "a.wav", 0);
    EXPECT_TRUE(ears->waitFor([](const Heard& h) { return Whole(h, LevelA, 200); }, 3s))
        << ears->report() << "; " << Describe(sound.status());
}

TEST_F(PulseSound, ALongCueNeverRunsDryAndWakesNobodyOften) {
    // Longer than the service writes at once: it is fed while it plays.
    testwav::WriteLevel(file("long.wav"), LevelA, 6000);
    auto sound = service();
    ASSERT_TRUE(WaitForStream(*sound, 5s)) << Describe(sound->status());
    // A little before, so that the cue plays on a stream that has settled.
    std::this_thread::sleep_for(300ms);
    wave(*sound, "long.wav", 0);
    std::this_thread::sleep_for(300ms);
    std::vector<long> serverBefore;
    for (pid_t pid : server_->pids()) {
        serverBefore.push_back(testsupport::ContextSwitches(pid));
    }
    // The service's thread; no recording runs in this process meanwhile.
    const long before = testsupport::ContextSwitches(0, false);
    std::this_thread::sleep_for(2s);
    const long service = testsupport::ContextSwitches(0, false) - before;
    long servers = 0;
    for (std::size_t i = 0; i < serverBefore.size(); ++i) {
        servers += testsupport::ContextSwitches(server_->pids()[i]) - serverBefore[i];
    }
    // Fed piece by piece on a 10 ms buffer, the cue woke the service 500 to 1 100 times a
    // second and the servers 1 100 to 2 300 times; written whole on a long buffer, a few
    // dozen (PipeWire's graph runs its longest cycles then).
    EXPECT_LT(service, 2 * 30) << "the service's thread woke up this often in 2 s";
    EXPECT_LT(servers, 2 * 300) << "the server woke up this often in 2 s";
    std::this_thread::sleep_for(4s);
    EXPECT_EQ(sound->status().underruns, 0);
}

TEST_F(PulseSound, AFileAtAnotherRateAndInMonoIsConvertedForTheStream) {
    // The game's own files are 22 050 Hz mono.
    const char* real = KRIMPO_DATA_DIR "/laser.wav";
    fs::copy_file(real, file("laser.wav"));
    auto ears = capture();
    auto sound = service();
    wave(*sound, "laser.wav", 0);
    ASSERT_TRUE(ears->waitFor([](const Heard& h) { return !h.levels.empty(); }, 2s))
        << ears->report();
    // Nothing of the bell, which would be its one level.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(ears->heard().of(LevelBell), 0);
    EXPECT_GT(ears->heard().levels.size(), 10u);
}

// ---- the bell -------------------------------------------------------------------------------

struct BellCase {
    const char* what;
    std::function<void(const fs::path&)> make; // lays out bad.wav
};

void PrintTo(const BellCase& c, std::ostream* os) {
    *os << c.what;
}

class PulseSoundBell : public PulseSound, public testing::WithParamInterface<BellCase> {};

TEST_P(PulseSoundBell, PlaysInPlaceOfTheCueAtOnce) {
    GetParam().make(dir_ / "bad.wav");
    testwav::WriteLevel(file("long.wav"), LevelA, 3000);
    auto ears = capture();
    auto sound = service();
    wave(*sound, "long.wav", 200);
    std::chrono::microseconds call{0};
    const auto whole = wave(*sound, "bad.wav", 0, &call);
    EXPECT_LT(call, CallLimit);
    EXPECT_LT(whole, CallLimit + PauseOverrun);
    ASSERT_TRUE(ears->waitFor([](const Heard& h) { return Whole(h, LevelBell, 150); }, 2s))
        << ears->report();
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(ears->heard().levels, (std::vector<int16_t>{LevelA, LevelBell})) << "the cut-off";
}

INSTANTIATE_TEST_SUITE_P(
    Files, PulseSoundBell,
    testing::Values(BellCase{"missing", [](const fs::path&) {}},
                    BellCase{"not a sound",
                             [](const fs::path& p) { testwav::WriteBytes(p, "RIFF garbage"); }},
                    BellCase{"a header cut short",
                             [](const fs::path& p) {
                                 testwav::WriteBytes(p,
                                                     testwav::LevelWav(LevelC, 100).substr(0, 30));
                             }},
                    BellCase{"a FIFO, which must not block",
                             [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
                    BellCase{"a directory", [](const fs::path& p) { fs::create_directory(p); }},
                    // 89 MB of 8 kHz 8-bit mono once crashed the converter: over the bound, unread.
                    BellCase{"a huge 8-bit file", [](const fs::path& p) {
                                 std::string head = testwav::LevelWav(LevelC, 10).substr(0, 44);
                                 testwav::WriteBytes(p, head);
                                 fs::resize_file(p, 89u * 1000 * 1000);
                             }}));

TEST_F(PulseSound, TheSystemBellIsTheOggVorbisOneOfTheSoundTheme) {
    if (!fs::exists("/usr/share/sounds/freedesktop/stereo/bell.oga")) {
        GTEST_SKIP() << "no freedesktop sound theme (Debian: sound-theme-freedesktop)";
    }
    options_.dataDirs = "/usr/share";
    auto ears = capture();
    auto sound = service();
    wave(*sound, "gone.wav", 0);
    EXPECT_TRUE(ears->waitFor([](const Heard& h) { return h.levels.size() > 10; }, 2s))
        << ears->report();
}

} // namespace
