// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The SDL sound service on SDL's dummy and disk drivers, with the files the tests write.
#include "platform/files/text_codec.h"
#include "platform/sound/sdl_sound_service.h"
#include "support/heard.h"
#include "support/scoped_env.h"
#include "test_wav.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int16_t LevelA = 3000;
constexpr int16_t LevelB = -7000;
constexpr int16_t LevelBell = 11000;
constexpr int16_t LevelOther = -9000;

// Keeps the Qt event loop turning, as the game's pauses do, until done() or the time is up.
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto end = Clock::now() + timeout;
    while (!done()) {
        if (Clock::now() > end) {
            return false;
        }
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

void PumpFor(std::chrono::milliseconds length) {
    PumpUntil([] { return false; }, length);
}

// Listens to the mixer's output on the audio thread.
class MixTap {
  public:
    MixTap() { Mix_SetPostMix(&MixTap::Listen, this); }
    ~MixTap() { Mix_SetPostMix(nullptr, nullptr); }
    MixTap(const MixTap&) = delete;
    MixTap& operator=(const MixTap&) = delete;

    Heard heard() {
        std::lock_guard lock(mutex_);
        return heard_;
    }
    bool hasHeard(int16_t level) { return heard().of(level) > 0; }

  private:
    static void Listen(void* self, Uint8* stream, int len) {
        auto* tap = static_cast<MixTap*>(self);
        std::lock_guard lock(tap->mutex_);
        tap->heard_.add(reinterpret_cast<const int16_t*>(stream), len / 2);
    }

    std::mutex mutex_;
    Heard heard_;
};

fs::path BellPath(const fs::path& dataDir, const char* ext = ".wav") {
    return dataDir / "sounds/freedesktop/stereo" / (std::string("bell") + ext);
}

void WriteBell(const fs::path& dataDir, int16_t level) {
    fs::create_directories(BellPath(dataDir).parent_path());
    testwav::WriteLevel(BellPath(dataDir), level, 100);
}

class SdlSound : public testing::Test {
  protected:
    SdlSound() {
        std::string pattern = (fs::temp_directory_path() / "krimpo-sound-XXXXXX").string();
        dir_ = mkdtemp(pattern.data());
        data_ = dir_ / "data";
        fs::create_directories(data_);
        dataDirs_ = data_.string();
    }
    ~SdlSound() override {
        service_.reset();
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    platform::SdlSoundService& service(std::chrono::milliseconds quietSpell = 10s) {
        if (!service_) {
            platform::SdlSoundService::Options options;
            options.quietSpell = quietSpell;
            options.dataDirs = dataDirs_;
            service_ = std::make_unique<platform::SdlSoundService>(options);
        }
        return *service_;
    }

    std::string file(const std::string& name) const { return (dir_ / name).string(); }

    // Plays and tells how long the call held the caller.
    std::pair<bool, std::chrono::milliseconds> timedPlay(const std::string& path) {
        auto& sound = service(); // made beforehand, as the program makes it before any cue
        const auto start = Clock::now();
        const bool played = sound.play(path.c_str());
        return {played,
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start)};
    }

    bool waitUntilSilent(std::chrono::milliseconds timeout = 3s) {
        return PumpUntil([this] { return !service_->playing(); }, timeout);
    }

    fs::path dir_;
    // Where the service looks for the bell: data_ unless a test says otherwise.
    fs::path data_;
    std::string dataDirs_;
    std::unique_ptr<platform::SdlSoundService> service_;
};

TEST_F(SdlSound, AWavStartsPlayingAndTheCallReturnsAtOnce) {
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
    ASSERT_EQ(Mix_QuerySpec(&rate, &format, &channels), 1);
    ASSERT_EQ(rate, testwav::Rate);
    ASSERT_EQ(channels, testwav::Channels);
    ASSERT_EQ(format, AUDIO_S16SYS);

    ASSERT_TRUE(waitUntilSilent());
    // Once, whole, and not looped.
    EXPECT_EQ(tap.heard().of(LevelA), testwav::SamplesIn(300));
}

TEST_F(SdlSound, ANewPlayCutsOffTheSoundStillPlayingAndPlaysWhole) {
    MixTap tap;
    testwav::WriteLevel(file("long.wav"), LevelA, 3000);
    testwav::WriteLevel(file("short.wav"), LevelB, 200);
    ASSERT_TRUE(service().play(file("long.wav").c_str()));
    ASSERT_TRUE(PumpUntil([&] { return tap.hasHeard(LevelA); }, 1s));
    ASSERT_TRUE(service().play(file("short.wav").c_str()));
    ASSERT_TRUE(waitUntilSilent(1s)) << "the long sound went on";

    const Heard heard = tap.heard();
    EXPECT_EQ(heard.levels, (std::vector<int16_t>{LevelA, LevelB}));
    EXPECT_LT(heard.of(LevelA), testwav::SamplesIn(1000));
    EXPECT_EQ(heard.of(LevelB), testwav::SamplesIn(200));
}

TEST_F(SdlSound, TheSameCueStartedAgainStartsFromItsBeginning) {
    MixTap tap;
    testwav::WriteLevel(file("laser.wav"), LevelA, 400);
    ASSERT_TRUE(service().play(file("laser.wav").c_str()));
    ASSERT_TRUE(PumpUntil([&] { return tap.heard().of(LevelA) >= testwav::SamplesIn(50); }, 1s));
    const long before = tap.heard().of(LevelA);
    ASSERT_TRUE(service().play(file("laser.wav").c_str()));
    ASSERT_TRUE(waitUntilSilent());
    // What was heard before the second start, and a little more while the service's thread
    // took the cue, then the whole sound again: not the first played out and then the second.
    const long heard = tap.heard().of(LevelA);
    EXPECT_GE(heard, before + testwav::SamplesIn(400));
    EXPECT_LT(heard, testwav::SamplesIn(800));
}

TEST_F(SdlSound, AFileReplacedWhileTheGameRunsIsReadAgain) {
    MixTap tap;
    testwav::WriteLevel(file("cue.wav"), LevelA, 100);
    ASSERT_TRUE(service().play(file("cue.wav").c_str()));
    ASSERT_TRUE(waitUntilSilent());
    testwav::WriteLevel(file("cue.wav"), LevelB, 250);
    ASSERT_TRUE(service().play(file("cue.wav").c_str()));
    ASSERT_TRUE(waitUntilSilent());

    const Heard heard = tap.heard();
    EXPECT_EQ(heard.levels, (std::vector<int16_t>{LevelA, LevelB}));
    EXPECT_EQ(heard.of(LevelA), testwav::SamplesIn(100));
    EXPECT_EQ(heard.of(LevelB), testwav::SamplesIn(250));
}

TEST_F(SdlSound, AFileNameInWindows1252FindsItsFileOnAUtf8FileSystem) {
    testwav::WriteLevel(dir_ / "b\xc3\xa4r.wav", LevelA, 100);
    EXPECT_TRUE(service().play(file("b\xe4r.wav").c_str()));
}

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
    EXPECT_EQ(tap.heard().of(LevelB), testwav::SamplesIn(200));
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
        EXPECT_EQ(tap.heard().levels, std::vector<int16_t>{*GetParam().heard});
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

TEST_F(SdlSound, AMissingFileWithoutABellStillCutsOffTheSoundPlaying) {
    MixTap tap;
    testwav::WriteLevel(file("long.wav"), LevelA, 3000);
    ASSERT_TRUE(service().play(file("long.wav").c_str()));
    ASSERT_TRUE(PumpUntil([&] { return tap.hasHeard(LevelA); }, 1s));
    EXPECT_FALSE(service().play(file("gone.wav").c_str()));
    ASSERT_TRUE(waitUntilSilent(1s)) << "the long sound went on";
    const long heard = tap.heard().of(LevelA);
    PumpFor(100ms);
    EXPECT_EQ(tap.heard().of(LevelA), heard);
    EXPECT_LT(heard, testwav::SamplesIn(1000));
}

TEST_F(SdlSound, TheSystemBellPlaysForAMissingFile) {
    const fs::path system = "/usr/share";
    if (!fs::exists(BellPath(system, ".oga"))) {
        GTEST_SKIP() << "no freedesktop sound theme (Debian: sound-theme-freedesktop)";
    }
    dataDirs_ = system.string();
    EXPECT_FALSE(service().play(file("gone.wav").c_str()));
    EXPECT_TRUE(service().playing()) << "the Ogg Vorbis bell did not load";
}

TEST_F(SdlSound, TheDeviceClosesAfterAQuietSpellAndOpensForTheNextCue) {
    MixTap tap;
    testwav::WriteLevel(file("a.wav"), LevelA, 100);
    testwav::WriteLevel(file("b.wav"), LevelB, 100);
    auto& sound = service(150ms);
    EXPECT_FALSE(sound.deviceOpen());

    const auto start = Clock::now();
    ASSERT_TRUE(sound.play(file("a.wav").c_str()));
    ASSERT_TRUE(PumpUntil([&] { return sound.deviceOpen(); }, 2s)) << "never opened";
    ASSERT_TRUE(PumpUntil([&] { return !sound.deviceOpen(); }, 3s)) << "never closed";
    // Not before the sound and the quiet spell after it are over.
    EXPECT_GE(Clock::now() - start, 240ms);
    EXPECT_EQ(tap.heard().of(LevelA), testwav::SamplesIn(100));

    ASSERT_TRUE(sound.play(file("b.wav").c_str()));
    EXPECT_TRUE(sound.playing());
    EXPECT_TRUE(PumpUntil([&] { return sound.deviceOpen(); }, 2s));
    ASSERT_TRUE(waitUntilSilent());
    EXPECT_EQ(tap.heard().of(LevelB), testwav::SamplesIn(100));
}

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
        EXPECT_TRUE(waitUntilSilent(2s));
    }
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_LT(longest, 100ms);
    EXPECT_FALSE(service().deviceOpen());
    EXPECT_FALSE(service().playing());
    EXPECT_EQ(said.rfind("krimpo: no sound: ", 0), 0u) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_EQ(said.back(), '\n');
}

TEST_F(SdlSound, TheDeviceGetsTheCutOffSoundAndTheWholeOfTheNext) {
    // SDL's disk driver writes what the device would sound, paced like a real device.
    const fs::path out = dir_ / "device.raw";
    ScopedEnv driver("SDL_AUDIODRIVER", "disk");
    ScopedEnv target("SDL_DISKAUDIOFILE", out.string());
    testwav::WriteLevel(file("long.wav"), LevelA, 2000);
    testwav::WriteLevel(file("short.wav"), LevelB, 150);
    ASSERT_TRUE(service().play(file("long.wav").c_str()));
    PumpFor(200ms);
    ASSERT_TRUE(service().play(file("short.wav").c_str()));
    ASSERT_TRUE(waitUntilSilent());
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
