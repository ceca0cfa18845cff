// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The SDL sound service's answer to files that are broken, too large, of odd rates or missing,
// and the bell it plays in their place.
#include "platform/sound/sdl_sound.h"

namespace {

using namespace sdltest;

struct BadFile {
    const char* what;
    std::optional<std::string> bytes; // none: no file at all
};

void PrintTo(const BadFile& b, std::ostream* os) {
    *os << b.what;
}

class SdlSoundBadFile : public SdlSound, public testing::WithParamInterface<BadFile> {};

TEST_P(SdlSoundBadFile, SoundsTheBellWithoutHoldingTheCaller) {
    MixTap tap;
    WriteBell(data_, LevelBell);
    if (GetParam().bytes) {
        testwav::WriteBytes(file("bad.wav"), *GetParam().bytes);
    }
    const auto [played, took] = timedPlay(file("bad.wav"));
    // The file is read on the service's thread: the call tells only whether one is there.
    if (!GetParam().bytes) {
        EXPECT_FALSE(played);
    }
    EXPECT_LT(took, 100ms);
    EXPECT_TRUE(service().playing());
    EXPECT_TRUE(PumpUntil([&] { return tap.hasHeard(LevelBell); }, 1s));
}

// A good sound file with some bytes overwritten.
std::string Broken(std::size_t at, std::string_view bytes) {
    std::string wav = testwav::LevelWav(LevelA, 100);
    wav.replace(at, bytes.size(), bytes);
    return wav;
}

INSTANTIATE_TEST_SUITE_P(
    Files, SdlSoundBadFile,
    testing::Values(BadFile{"missing", std::nullopt}, BadFile{"empty", std::string()},
                    BadFile{"text", std::string("this is not a sound at all\n")},
                    BadFile{"too short to tell its format", std::string("garbage")},
                    BadFile{"header cut short", testwav::LevelWav(LevelA, 100).substr(0, 30)},
                    BadFile{"unknown encoding", Broken(testwav::EncodingAt, "\x34\x12")},
                    BadFile{"no channels", Broken(testwav::ChannelsAt, std::string(2, '\0'))}));

TEST_F(SdlSound, ADirectoryUnderACuesNameSoundsTheBell) {
    MixTap tap;
    WriteBell(data_, LevelBell);
    fs::create_directory(dir_ / "odd.wav");
    EXPECT_FALSE(service().play(file("odd.wav").c_str()));
    EXPECT_TRUE(PumpUntil([&] { return tap.hasHeard(LevelBell); }, 1s));
}

TEST_F(SdlSound, AFileOverTheBoundSoundsTheBellWithoutBeingRead) {
    // 89 MB of 8 kHz 8-bit mono once crashed SDL's converter, and smaller ones held the
    // window for a long time.
    MixTap tap;
    WriteBell(data_, LevelBell);
    std::string header = testwav::LevelWav(LevelA, 10).substr(0, 44);
    testwav::WriteBytes(file("huge.wav"), header);
    fs::resize_file(file("huge.wav"), 89u * 1000 * 1000);
    const auto [played, took] = timedPlay(file("huge.wav"));
    EXPECT_FALSE(played);
    EXPECT_LT(took, 100ms);
    EXPECT_TRUE(PumpUntil([&] { return tap.hasHeard(LevelBell); }, 1s));
}

// Files whose size says little about their length. Converted whole on the GUI thread, 12 MB
// of 8-bit sound at 1 kHz held the window for 6 s and took 1.1 GB, and 16 MB made SDL's
// converter ask for a negative size. Made here, since the large ones do not belong in the tree.
struct CraftedCue {
    const char* what;
    std::function<std::string()> bytes;
    int16_t heard; // the cue's level, or the bell's for a file the decoder refuses
};

void PrintTo(const CraftedCue& c, std::ostream* os) {
    *os << c.what;
}

long PeakResidentKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// As Heard rounds it.
constexpr int16_t CraftedHeard = (testwav::CraftedLevel + 50) / 100 * 100;

class SdlSoundCrafted : public SdlSound, public testing::WithParamInterface<CraftedCue> {};

TEST_P(SdlSoundCrafted, NeitherHoldsTheCallerNorKeepsTheNextCueWaiting) {
    MixTap tap;
    WriteBell(data_, LevelBell);
    testwav::WriteBytes(file("laser.wav"), GetParam().bytes());
    testwav::WriteLevel(file("short.wav"), LevelB, 200);
    const long peakBefore = PeakResidentKb();

    const auto [played, took] = timedPlay(file("laser.wav"));
    EXPECT_TRUE(played);
    EXPECT_LT(took, 100ms);
    EXPECT_TRUE(PumpUntil([&] { return tap.hasHeard(GetParam().heard); }, 2s))
        << tap.heard().describe();
    // The next cue cuts it off at once, also while the long one is still being decoded.
    PumpFor(100ms);
    const auto [next, nextTook] = timedPlay(file("short.wav"));
    EXPECT_TRUE(next);
    EXPECT_LT(nextTook, 100ms);
    ASSERT_TRUE(waitUntilSilent(2s)) << "the first sound went on";
    EXPECT_EQ(tap.settled().of(LevelB), testwav::SamplesIn(200));
    EXPECT_EQ(tap.heard().levels.back(), LevelB);
    // A decoded cue is bounded in length, so in memory too.
    EXPECT_LT(PeakResidentKb() - peakBefore, 64 * 1024);
}

INSTANTIATE_TEST_SUITE_P(
    Files, SdlSoundCrafted,
    testing::Values(
        CraftedCue{"8-bit mono at 1 kHz, 12 MB",
                   [] { return testwav::CraftedWav(1000, 8, 1, 12'000'000); }, CraftedHeard},
        CraftedCue{"8-bit mono at 1 kHz, 16 MB",
                   [] { return testwav::CraftedWav(1000, 8, 1, 16'000'000); }, CraftedHeard},
        CraftedCue{"16-bit stereo at 48 kHz, 16 MB",
                   [] { return testwav::CraftedWav(48000, 16, 2, 16'000'000); }, CraftedHeard},
        CraftedCue{"a header that claims 4 GB over 1 s of sound",
                   [] { return testwav::CraftedWav(8000, 8, 1, 8000, 0xFFFFFF00u); }, CraftedHeard},
        CraftedCue{"8-bit mono at 100 Hz, 2.4 MB: the bell",
                   [] { return testwav::CraftedWav(100, 8, 1, 2'400'000); }, LevelBell}));

// Each case lays out data directories under the test's folder and names them in the order
// of XDG_DATA_DIRS; "{}" stands for the test's folder.
struct BellCase {
    const char* what;
    std::function<void(const fs::path&)> layout;
    const char* dirs;
    std::optional<int16_t> heard; // none: silence
};

void PrintTo(const BellCase& b, std::ostream* os) {
    *os << b.what;
}

class SdlSoundBell : public SdlSound, public testing::WithParamInterface<BellCase> {};

TEST_P(SdlSoundBell, IsTheFirstPlayableAlongTheDataDirectories) {
    GetParam().layout(dir_);
    std::string dirs = GetParam().dirs;
    for (auto at = dirs.find("{}"); at != std::string::npos; at = dirs.find("{}")) {
        dirs.replace(at, 2, dir_.string());
    }
    dataDirs_ = dirs;

    MixTap tap;
    EXPECT_FALSE(service().play(file("gone.wav").c_str()));
    if (GetParam().heard) {
        EXPECT_TRUE(PumpUntil([&] { return tap.hasHeard(*GetParam().heard); }, 1s));
        ASSERT_TRUE(waitUntilSilent());
        EXPECT_EQ(tap.settled().levels, std::vector<int16_t>{*GetParam().heard});
    } else {
        EXPECT_TRUE(waitUntilSilent(1s));
        PumpFor(100ms);
        EXPECT_TRUE(tap.heard().levels.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, SdlSoundBell,
    testing::Values(BellCase{"first directory wins",
                             [](const fs::path& d) {
                                 WriteBell(d / "one", LevelBell);
                                 WriteBell(d / "two", LevelOther);
                             },
                             "{}/one:{}/two", LevelBell},
                    BellCase{"empty, relative and missing entries are passed over",
                             [](const fs::path& d) {
                                 WriteBell(d / "two", LevelOther);
                                 fs::create_directories(d / "sounds/freedesktop/stereo");
                             },
                             "::one:{}/nowhere:{}/two", LevelOther},
                    BellCase{"an unplayable bell leaves it to the next",
                             [](const fs::path& d) {
                                 fs::create_directories(BellPath(d / "one").parent_path());
                                 testwav::WriteBytes(BellPath(d / "one"), "garbage");
                                 WriteBell(d / "two", LevelOther);
                             },
                             "{}/one:{}/two", LevelOther},
                    BellCase{"no bell anywhere is silence", [](const fs::path&) {}, "{}/one:{}/two",
                             std::nullopt}));

} // namespace
