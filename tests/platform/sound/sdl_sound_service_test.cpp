// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The SDL sound service on SDL's dummy and disk drivers, with the files the tests write.
#include "platform/sound/sdl_sound.h"

namespace {

using namespace sdltest;

// The call only hands the cue over, so the test then waits for the device, for silence and for the
// tap's last buffer, in that order, before it counts samples.
TEST_F(SdlSound, AWavStartsPlayingAndTheCallReturnsAtOnce) {
    // Set before timedPlay makes the service, so the tap is in place before the first buffer is
    // mixed.
    MixTap tap;
    testwav::WriteLevel(file("a.wav"), LevelA, 300);
    const auto [played, took] = timedPlay(file("a.wav"));
    EXPECT_TRUE(played);
    EXPECT_LT(took, 100ms);
    EXPECT_TRUE(service().playing());
    // The service's thread opens the device.
    ASSERT_TRUE(PumpUntil([this] { return service_->deviceOpen(); }, 2s));

    // The tests compare samples exactly, which holds only without resampling.
    int rate = 0;
    int channels = 0;
    Uint16 format = 0;
    // Mix_QuerySpec returns how many times the device has been opened, 0 while it is closed, so 1
    // also rules out a second open.
    ASSERT_EQ(Mix_QuerySpec(&rate, &format, &channels), 1);
    ASSERT_EQ(rate, testwav::Rate);
    ASSERT_EQ(channels, testwav::Channels);
    ASSERT_EQ(format, AUDIO_S16SYS);

    ASSERT_TRUE(waitUntilSilent());
    // Once, whole, and not looped.
    EXPECT_EQ(tap.settled().of(LevelA), testwav::SamplesIn(300));
}

TEST_F(SdlSound, ANewPlayCutsOffTheSoundStillPlayingAndPlaysWhole) {
    MixTap tap;
    testwav::WriteLevel(file("long.wav"), LevelA, 3000);
    testwav::WriteLevel(file("short.wav"), LevelB, 200);
    ASSERT_TRUE(service().play(file("long.wav").c_str()));
    // Without this wait the second play could come before a single sample of the long cue, and
    // LevelA would be missing from the levels below.
    ASSERT_TRUE(PumpUntil([&] { return tap.hasHeard(LevelA); }, 1s));
    ASSERT_TRUE(service().play(file("short.wav").c_str()));
    // The long cue lasts 3 s, so falling silent within 1 s is possible only if it was cut off.
    ASSERT_TRUE(waitUntilSilent(1s)) << "the long sound went on";

    const Heard heard = tap.settled();
    EXPECT_EQ(heard.levels, (std::vector<int16_t>{LevelA, LevelB}));
    EXPECT_LT(heard.of(LevelA), testwav::SamplesIn(1000));
    EXPECT_EQ(heard.of(LevelB), testwav::SamplesIn(200));
}

TEST_F(SdlSound, TheSameCueStartedAgainStartsFromItsBeginning) {
    MixTap tap;
    testwav::WriteLevel(file("laser.wav"), LevelA, 400);
    ASSERT_TRUE(service().play(file("laser.wav").c_str()));
    // At least 50 ms must have sounded, so that a restart can be told from a second call that did
    // nothing.
    ASSERT_TRUE(PumpUntil([&] { return tap.heard().of(LevelA) >= testwav::SamplesIn(50); }, 1s));
    const long before = tap.heard().of(LevelA);
    ASSERT_TRUE(service().play(file("laser.wav").c_str()));
    ASSERT_TRUE(waitUntilSilent());
    // What was heard before the second start, and a little more while the service's thread
    // took the cue, then the whole sound again: not the first played out and then the second.
    const long heard = tap.settled().of(LevelA);
    // With the second start at 50 ms, a restart gives about 50 + 400 = 450 ms. A second call that
    // did nothing would give 400 ms and fail here; two cues played one after the other would give
    // 800 ms and fail the next line.
    EXPECT_GE(heard, before + testwav::SamplesIn(400));
    EXPECT_LT(heard, testwav::SamplesIn(800));
}

TEST_F(SdlSound, AFileReplacedWhileTheGameRunsIsReadAgain) {
    MixTap tap;
    testwav::WriteLevel(file("cue.wav"), LevelA, 100);
    ASSERT_TRUE(service().play(file("cue.wav").c_str()));
    ASSERT_TRUE(waitUntilSilent());
    // Same path, but another level and another length: a cue kept from the first play would show
    // up as LevelA again, or as 100 ms in place of 250.
    testwav::WriteLevel(file("cue.wav"), LevelB, 250);
    ASSERT_TRUE(service().play(file("cue.wav").c_str()));
    ASSERT_TRUE(waitUntilSilent());

    const Heard heard = tap.settled();
    EXPECT_EQ(heard.levels, (std::vector<int16_t>{LevelA, LevelB}));
    EXPECT_EQ(heard.of(LevelA), testwav::SamplesIn(100));
    EXPECT_EQ(heard.of(LevelB), testwav::SamplesIn(250));
}

// The byte E4 is ä in Windows-1252, while the file on disk has the UTF-8 pair C3 A4. The result of
// play is enough here, as it tells whether a file was found.
TEST_F(SdlSound, AFileNameInWindows1252FindsItsFileOnAUtf8FileSystem) {
    testwav::WriteLevel(dir_ / "b\xc3\xa4r.wav", LevelA, 100);
    EXPECT_TRUE(service().play(file("b\xe4r.wav").c_str()));
}

// No bell is written, and the service looks for one only in the test's own empty data folder, so
// nothing takes the place of the long cue.
TEST_F(SdlSound, AMissingFileWithoutABellStillCutsOffTheSoundPlaying) {
    MixTap tap;
    testwav::WriteLevel(file("long.wav"), LevelA, 3000);
    ASSERT_TRUE(service().play(file("long.wav").c_str()));
    ASSERT_TRUE(PumpUntil([&] { return tap.hasHeard(LevelA); }, 1s));
    EXPECT_FALSE(service().play(file("gone.wav").c_str()));
    ASSERT_TRUE(waitUntilSilent(1s)) << "the long sound went on";
    const long heard = tap.settled().of(LevelA);
    // The count must stand still for another 100 ms: the sound has ended, not just paused between
    // two buffers.
    PumpFor(100ms);
    EXPECT_EQ(tap.heard().of(LevelA), heard);
    EXPECT_LT(heard, testwav::SamplesIn(1000));
}

TEST_F(SdlSound, TheSystemBellPlaysForAMissingFile) {
    const fs::path system = "/usr/share";
    if (!fs::exists(BellPath(system, ".oga"))) {
        GTEST_SKIP() << "no freedesktop sound theme (Debian: sound-theme-freedesktop)";
    }
    // Must come before the first service() call, which copies the directories into the options
    // once and for all.
    dataDirs_ = system.string();
    EXPECT_FALSE(service().play(file("gone.wav").c_str()));
    EXPECT_TRUE(service().playing()) << "the Ogg Vorbis bell did not load";
}

TEST_F(SdlSound, TheDeviceClosesAfterAQuietSpellAndOpensForTheNextCue) {
    MixTap tap;
    testwav::WriteLevel(file("a.wav"), LevelA, 100);
    testwav::WriteLevel(file("b.wav"), LevelB, 100);
    // The quiet spell counts only in the call that makes the service; later calls return the same
    // one whatever they pass.
    auto& sound = service(150ms);
    EXPECT_FALSE(sound.deviceOpen());

    // Taken before the play, so the time to open the device can only lengthen the span. The cue's
    // 100 ms and the 150 ms spell make 250 ms, and the bound below leaves 10 ms for rounding.
    const auto start = Clock::now();
    ASSERT_TRUE(sound.play(file("a.wav").c_str()));
    ASSERT_TRUE(PumpUntil([&] { return sound.deviceOpen(); }, 2s)) << "never opened";
    ASSERT_TRUE(PumpUntil([&] { return !sound.deviceOpen(); }, 3s)) << "never closed";
    // Not before the sound and the quiet spell after it are over.
    EXPECT_GE(Clock::now() - start, 240ms);
    // Read without settled(), since a closed device has no pass left to wait for.
    EXPECT_EQ(tap.heard().of(LevelA), testwav::SamplesIn(100));

    ASSERT_TRUE(sound.play(file("b.wav").c_str()));
    EXPECT_TRUE(sound.playing());
    EXPECT_TRUE(PumpUntil([&] { return sound.deviceOpen(); }, 2s));
    ASSERT_TRUE(waitUntilSilent());
    EXPECT_EQ(tap.settled().of(LevelB), testwav::SamplesIn(100));
}

// Counted from the first play, cue a ends at about 100 ms and would let the device close at about
// 250 ms. Cue b starts at about 200 ms and lasts until about 800 ms, so the check at about 450 ms
// falls after the first deadline and well inside b.
TEST_F(SdlSound, ACueStartedDuringTheQuietSpellKeepsTheDeviceOpenUntilItIsOver) {
    testwav::WriteLevel(file("a.wav"), LevelA, 100);
    testwav::WriteLevel(file("b.wav"), LevelB, 600);
    auto& sound = service(150ms);
    ASSERT_TRUE(sound.play(file("a.wav").c_str()));
    PumpFor(200ms);
    ASSERT_TRUE(sound.play(file("b.wav").c_str()));
    // Past the time the first cue alone would have closed the device.
    PumpFor(250ms);
    EXPECT_TRUE(sound.deviceOpen());
    EXPECT_TRUE(sound.playing());
}

TEST_F(SdlSound, WithoutAnAudioDeviceItStaysSilentAndSaysSoOnce) {
    // Set before the service is made, so that SDL finds no driver of this name when the device is
    // to be opened.
    ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
    testwav::WriteLevel(file("a.wav"), LevelA, 100);
    testing::internal::CaptureStderr();
    std::chrono::milliseconds longest{0};
    for (int i = 0; i < 3; ++i) {
        const auto [played, took] = timedPlay(file("a.wav"));
        // The first call cannot know yet: the device is opened on the service's thread.
        if (i > 0) {
            EXPECT_FALSE(played);
        }
        longest = std::max(longest, took);
        // Also gives the service's thread time to fail, so that the next call can already return
        // false.
        EXPECT_TRUE(waitUntilSilent(2s));
    }
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_LT(longest, 100ms);
    EXPECT_FALSE(service().deviceOpen());
    EXPECT_FALSE(service().playing());
    // Searching backwards from position 0 can match only at the start, so this checks the prefix.
    EXPECT_EQ(said.rfind("krimpo: no sound: ", 0), 0u) << said;
    // One newline after three cues: the message is not repeated for each of them.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_EQ(said.back(), '\n');
}

TEST_F(SdlSound, TheDeviceGetsTheCutOffSoundAndTheWholeOfTheNext) {
    // SDL's disk driver writes what the device would sound, paced like a real device.
    const fs::path out = dir_ / "device.raw";
    ScopedEnv driver("SDL_AUDIODRIVER", "disk");
    // The driver takes its output file from this variable, so it too must be set before the device
    // opens.
    ScopedEnv target("SDL_DISKAUDIOFILE", out.string());
    testwav::WriteLevel(file("long.wav"), LevelA, 2000);
    testwav::WriteLevel(file("short.wav"), LevelB, 150);
    ASSERT_TRUE(service().play(file("long.wav").c_str()));
    PumpFor(200ms);
    ASSERT_TRUE(service().play(file("short.wav").c_str()));
    ASSERT_TRUE(waitUntilSilent());
    // Closes the device before its file is read: the quiet spell is 10 s here, so it would still
    // be open. The wait above uses service_ and has to come first.
    service_.reset();

    std::ifstream raw(out, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(raw)), {});
    Heard heard;
    heard.add(reinterpret_cast<const int16_t*>(bytes.data()), static_cast<long>(bytes.size() / 2));
    EXPECT_EQ(heard.levels, (std::vector<int16_t>{LevelA, LevelB}));
    EXPECT_GT(heard.of(LevelA), 0);
    EXPECT_LT(heard.of(LevelA), testwav::SamplesIn(1000));
    EXPECT_EQ(heard.of(LevelB), testwav::SamplesIn(150));
}

struct Conversion {
    std::string in;
    std::string out;
};

// Covers ASCII, which stays as it is; A0 to FF, whose code point equals the byte, so E4 becomes
// U+00E4, written C3 A4; 80 to 9F, which map to code points elsewhere and may take three bytes, as
// 80 does; and the five bytes Windows-1252 leaves undefined, which become the control characters
// of the same number.
TEST(Windows1252ToUtf8, MapsEveryKindOfByte) {
    const std::vector<Conversion> cases = {
        {"hotclik.wav", "hotclik.wav"},
        {"\x7f", "\x7f"},
        {"\xe4\xf6\xfc\xdf", "\xc3\xa4\xc3\xb6\xc3\xbc\xc3\x9f"}, // äöüß
        {"\xa0", "\xc2\xa0"},
        {"\xff", "\xc3\xbf"},
        {"\x80", "\xe2\x82\xac"}, // €
        {"\x8a", "\xc5\xa0"},     // Š
        {"\x9f", "\xc5\xb8"},     // Ÿ
        {"\x99", "\xe2\x84\xa2"}, // ™
        {"\x81\x8d\x8f\x90\x9d", "\xc2\x81\xc2\x8d\xc2\x8f\xc2\x90\xc2\x9d"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::Windows1252ToUtf8(c.in), c.out) << "for \"" << c.in << "\"";
    }
}

} // namespace
