// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The libpulse sound service against a private sound server of the machine's own kind
// (PipeWire with pipewire-pulse, or PulseAudio), heard at the monitor of the server's null
// sink: what the player hears, the bell, and a server that is missing, killed or hung.
#include "pacing/wave.h"
#include "platform/loop/loop_state.h"
#include "platform/loop/qt_event_pump.h"
#include "platform/loop/qt_ticks.h"
#include "platform/sound/pulse_sound_service.h"
#include "platform/sound/system_sound_service.h"
#include "sound/test_wav.h"
#include "support/context_switches.h"
#include "support/monitor_capture.h"
#include "support/scoped_env.h"
#include "support/sound_server.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testsupport::MonitorCapture;
using testsupport::SoundServer;

namespace {

bool serverImpossible = false;

// A play call takes next to nothing (the bench times it), but on a loaded machine the
// scheduler alone has held one up for over 100 ms. The faults these limits catch take far
// longer: a call that waited for a hung server would take the answer timeout (1 s here) or
// never return, and one that opened a FIFO would block for good.
constexpr auto CallLimit = 250ms;
// What a loaded machine may add to a pause of the real clock.
constexpr auto PauseOverrun = 400ms;

constexpr int16_t LevelA = 3000;
constexpr int16_t LevelB = -7000;
constexpr int16_t LevelC = 5000;
constexpr int16_t LevelBell = 11000;

// A cue sounded whole, give or take what a server may lose where the stream starts: PulseAudio
// a few samples against a sink that has just woken; pipewire-pulse now and then one graph
// cycle (256 frames here, as the monitor's recording sets it) when a cue replaces queued
// sound while the server is reading it.
constexpr long GraphCycle = 256 * 2;
constexpr long Slack = std::max(testwav::SamplesIn(5), GraphCycle);

bool Whole(const Heard& heard, int16_t level, int ms) {
    return heard.of(level) >= testwav::SamplesIn(ms) - Slack;
}

void ExpectWhole(const Heard& heard, int16_t level, int ms) {
    EXPECT_GE(heard.of(level), testwav::SamplesIn(ms) - Slack) << heard.describe();
    EXPECT_LE(heard.of(level), testwav::SamplesIn(ms)) << heard.describe();
}

// For failure messages: where the service stands with its server.
std::string Describe(const platform::PulseSoundService::Status& s) {
    return std::string("service ") + (s.connected ? "connected" : "not connected") +
           (s.streamReady ? ", stream ready" : ", no stream") +
           (s.streamRunning ? ", running" : ", corked") + ", " + std::to_string(s.outages) +
           " outages";
}

// Waits until the service has a stream on its server, the state in which a cue plays at once.
bool WaitForStream(const platform::PulseSoundService& sound, std::chrono::milliseconds timeout) {
    const auto end = Clock::now() + timeout;
    while (!(sound.status().connected && sound.status().streamReady)) {
        if (Clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

fs::path Scratch() {
    // Short: a socket's path has room for 107 bytes only.
    std::string pattern = (fs::temp_directory_path() / "krimpo-pa-XXXXXX").string();
    return mkdtemp(pattern.data());
}

std::chrono::microseconds Since(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
}

class PulseSound : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        scratch_ = new fs::path(Scratch());
        server_ = new SoundServer((*scratch_ / "server").string());
        std::fprintf(stderr, "sound server: %s\n", server_->name());
        if (!server_->why().empty()) {
            std::fprintf(stderr, "  could not start: %s\n", server_->why().c_str());
            serverImpossible = true;
        }
    }
    static void TearDownTestSuite() {
        delete server_;
        std::error_code ignored;
        fs::remove_all(*scratch_, ignored);
        delete scratch_;
    }

    void SetUp() override {
        if (!server_->why().empty()) {
            GTEST_SKIP() << server_->why();
        }
        dir_ = *scratch_ / testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(dir_ / "data/sounds/freedesktop/stereo");
        testwav::WriteLevel(dir_ / "data/sounds/freedesktop/stereo/bell.wav", LevelBell, 150);
        options_.server = server_->address();
        options_.dataDirs = (dir_ / "data").string();
        options_.quietSpell = 500ms;
        options_.retryAfter = 500ms;
        options_.answerTimeout = 1000ms;
    }

    std::string file(const std::string& name) const { return (dir_ / name).string(); }

    std::unique_ptr<platform::PulseSoundService> service() {
        auto s = std::make_unique<platform::PulseSoundService>(options_);
        const auto end = Clock::now() + 5s;
        while (!s->status().connected && Clock::now() < end) {
            std::this_thread::sleep_for(5ms);
        }
        EXPECT_TRUE(s->status().connected) << "never connected to " << server_->name();
        return s;
    }

    std::unique_ptr<MonitorCapture> capture() {
        auto c = std::make_unique<MonitorCapture>(server_->address(), server_->monitor());
        EXPECT_EQ(c->why(), "");
        EXPECT_TRUE(c->waitRunning(3s)) << "the monitor records nothing";
        return c;
    }

    // Wave on the real clock and event loop, as the window plays a cue.
    std::chrono::microseconds wave(platform::SoundService& sound, const std::string& name,
                                   int32_t pauseMs, std::chrono::microseconds* call = nullptr) {
        struct Timing : platform::SoundService {
            platform::SoundService& real;
            std::chrono::microseconds took{0};
            explicit Timing(platform::SoundService& r) : real(r) {}
            bool play(const char* f) override {
                const auto start = Clock::now();
                const bool result = real.play(f);
                took = Since(start);
                return result;
            }
        } timing(sound);
        const auto start = Clock::now();
        pacing::Wave(timing, delay_, file(name).substr(0, file(name).size() - 4), pauseMs);
        if (call != nullptr) {
            *call = timing.took;
        }
        return Since(start);
    }

    static fs::path* scratch_;
    static SoundServer* server_;
    fs::path dir_;
    platform::PulseSoundService::Options options_;
    platform::LoopState loop_{[] {}};
    platform::QtTicks ticks_;
    platform::QtEventPump pump_{loop_};
    pacing::DelayFn delay_ = pacing::MakeDelay(ticks_, pump_);
};

fs::path* PulseSound::scratch_ = nullptr;
SoundServer* PulseSound::server_ = nullptr;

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

// ---- the server missing, killed, hung --------------------------------------------------------

TEST_F(PulseSound, WithoutAServerItStandsAsideQuietly) {
    options_.server = "unix:" + (dir_ / "no-server").string();
    testwav::WriteLevel(file("a.wav"), LevelA, 100);
    testing::internal::CaptureStderr();
    platform::PulseSoundService sound(options_);
    const auto end = Clock::now() + 2s;
    while (sound.reach() == platform::PulseSoundService::Reach::Unknown && Clock::now() < end) {
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(sound.reach(), platform::PulseSoundService::Reach::NoServer);
    std::chrono::microseconds call{0};
    EXPECT_LT(wave(sound, "a.wav", 300, &call), 300ms + PauseOverrun);
    EXPECT_LT(call, CallLimit);
    // The other service speaks for the machine.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(PulseSound, AServerKilledDuringACueCostsNoTimeSaysSoOnceAndIsFoundAgain) {
    testwav::WriteLevel(file("long.wav"), LevelA, 3000);
    testwav::WriteLevel(file("b.wav"), LevelB, 200);
    auto sound = service();
    testing::internal::CaptureStderr();
    wave(*sound, "long.wav", 300);
    server_->signal(SIGKILL);
    for (const auto& [cue, pause] : {std::pair{"b.wav", 300}, {"long.wav", 0}, {"b.wav", 500}}) {
        std::chrono::microseconds call{0};
        const auto whole = wave(*sound, cue, pause, &call);
        EXPECT_LT(call, CallLimit);
        EXPECT_GE(whole, std::chrono::milliseconds(pause - 1));
        EXPECT_LT(whole, std::chrono::milliseconds(pause) + PauseOverrun);
    }
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.rfind("krimpo: no sound: ", 0), 0u) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;

    ASSERT_TRUE(server_->restart()) << server_->why();
    const auto back = Clock::now();
    testwav::WriteLevel(file("c.wav"), LevelC, 200);
    auto ears = capture();
    // The service finds the server again by itself: the first cue half a second after the
    // server is back is heard whole.
    std::this_thread::sleep_until(back + 500ms);
    wave(*sound, "c.wav", 0);
    EXPECT_TRUE(ears->waitFor([](const Heard& h) { return Whole(h, LevelC, 200); }, 3s))
        << "no sound after the server came back: " << ears->report() << "; "
        << Describe(sound->status());
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(ears->heard().levels, std::vector<int16_t>{LevelC}) << ears->report();
    EXPECT_EQ(sound->status().outages, 1);
}

TEST_F(PulseSound, ACueTheServerTakesTooLateIsDroppedAndTheNextIsHeard) {
    testwav::WriteLevel(file("a.wav"), LevelA, 200);
    testwav::WriteLevel(file("b.wav"), LevelB, 200);
    options_.answerTimeout = 5000ms;
    auto ears = capture();
    // A server that answers a second late, as a busy one may: the cue that waited for it
    // would come far too late for its pause, and is not played.
    server_->signal(SIGSTOP);
    testing::internal::CaptureStderr();
    auto sound = std::make_unique<platform::PulseSoundService>(options_);
    wave(*sound, "a.wav", 0);
    std::this_thread::sleep_for(1000ms);
    server_->signal(SIGCONT);
    EXPECT_TRUE(WaitForStream(*sound, 5s)) << Describe(sound->status());
    std::this_thread::sleep_for(300ms);
    wave(*sound, "b.wav", 0);
    EXPECT_TRUE(ears->waitFor([](const Heard& h) { return Whole(h, LevelB, 200); }, 3s))
        << ears->report();
    EXPECT_EQ(ears->heard().of(LevelA), 0) << "played late: " << ears->report();
    // Only slow, never gone: nothing to say.
    EXPECT_EQ(sound->status().outages, 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(PulseSound, AHungServerHoldsNeitherTheCuesNorTheExit) {
    testwav::WriteLevel(file("long.wav"), LevelA, 3000);
    testwav::WriteLevel(file("b.wav"), LevelB, 200);
    auto sound = service();
    wave(*sound, "long.wav", 200);
    server_->signal(SIGSTOP);
    std::chrono::microseconds longest{0};
    for (const auto& [cue, pause] : {std::pair{"b.wav", 300}, {"long.wav", 0}, {"b.wav", 500}}) {
        std::chrono::microseconds call{0};
        const auto whole = wave(*sound, cue, pause, &call);
        longest = std::max(longest, call);
        EXPECT_GE(whole, std::chrono::milliseconds(pause - 1));
        EXPECT_LT(whole, std::chrono::milliseconds(pause) + PauseOverrun);
    }
    EXPECT_LT(longest, CallLimit);
    const auto exit = Clock::now();
    sound.reset();
    EXPECT_LT(Since(exit), 150ms) << "the exit waited for the hung server";
    server_->signal(SIGCONT);
}

TEST_F(PulseSound, AServerHungFromTheStartIsGivenUpAfterItsTimeout) {
    server_->signal(SIGSTOP);
    testwav::WriteLevel(file("a.wav"), LevelA, 100);
    testing::internal::CaptureStderr();
    auto sound = std::make_unique<platform::PulseSoundService>(options_);
    std::chrono::microseconds call{0};
    EXPECT_LT(wave(*sound, "a.wav", 1500, &call), 1500ms + PauseOverrun);
    EXPECT_LT(call, CallLimit);
    // Given up once its timeout has passed: on a busy machine the service's thread may see
    // its timer a little late.
    const auto end = Clock::now() + 1s;
    while (sound->status().outages == 0 && Clock::now() < end) {
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(sound->status().outages, 1)
        << Describe(sound->status())
        << (sound->reach() == platform::PulseSoundService::Reach::NoServer
                ? ", taken for no server at all"
                : "");
    const auto exit = Clock::now();
    sound.reset();
    EXPECT_LT(Since(exit), 150ms);
    server_->signal(SIGCONT);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.rfind("krimpo: no sound: ", 0), 0u) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

// ---- the choice of way ------------------------------------------------------------------------

QStringList soundLines;

void KeepSoundLines(QtMsgType, const QMessageLogContext& context, const QString& message) {
    if (context.category != nullptr && std::string_view(context.category) == "krimpo.sound") {
        soundLines << message;
    }
}

struct ChoiceCase {
    const char* what;
    bool serverThere;
    const char* sdlDriver; // null: unset
    const char* line;      // the debug line that names the way
    bool heardAtTheServer;
};

void PrintTo(const ChoiceCase& c, std::ostream* os) {
    *os << c.what;
}

class SystemSound : public PulseSound, public testing::WithParamInterface<ChoiceCase> {};

TEST_P(SystemSound, TakesLibpulseWhereAServerAnswersAndSdlOtherwise) {
    const ChoiceCase& c = GetParam();
    testwav::WriteLevel(file("a.wav"), LevelA, 200);
    // SDL finds no device of the machine's either.
    const std::string noAlsa = (dir_ / "asound.conf").string();
    testwav::WriteBytes(noAlsa, "");
    ScopedEnv alsa("ALSA_CONFIG_PATH", noAlsa);
    ScopedEnv pulse("PULSE_SERVER",
                    c.serverThere ? server_->address() : "unix:" + (dir_ / "nowhere").string());
    std::optional<ScopedEnv> driver;
    if (c.sdlDriver != nullptr) {
        driver.emplace("SDL_AUDIODRIVER", c.sdlDriver);
    } else {
        driver.emplace("SDL_AUDIODRIVER", "");
    }
    auto ears = capture();
    soundLines.clear();
    QLoggingCategory::setFilterRules(QStringLiteral("krimpo.sound.debug=true"));
    const auto previous = qInstallMessageHandler(KeepSoundLines);
    testing::internal::CaptureStderr();
    {
        // A first cue soon after the start, as a quick first press would play it.
        platform::SystemSoundService sound;
        std::this_thread::sleep_for(300ms);
        wave(sound, "a.wav", 0);
        const bool heard = ears->waitFor([](const Heard& h) { return Whole(h, LevelA, 200); }, 2s);
        EXPECT_EQ(heard, c.heardAtTheServer) << ears->report();
    }
    static_cast<void>(testing::internal::GetCapturedStderr());
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());
    ASSERT_EQ(soundLines.size(), 1) << soundLines.join(u'|').toStdString();
    EXPECT_TRUE(soundLines[0].startsWith(QString::fromUtf8(c.line))) << soundLines[0].toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Ways, SystemSound,
    testing::Values(ChoiceCase{"a server answers", true, nullptr, "libpulse", true},
                    ChoiceCase{"SDL_AUDIODRIVER is set", true, "dummy",
                               "SDL2_mixer, SDL_AUDIODRIVER=dummy", false},
                    ChoiceCase{"no server answers", false, nullptr,
                               "SDL2_mixer, no PulseAudio-protocol server", false}));

// ---- quiet -----------------------------------------------------------------------------------

TEST_F(PulseSound, AfterTheQuietSpellNeitherTheServiceNorTheServerWakesUp) {
    // A fresh server: one that was stopped and let go on by an earlier test still has work
    // of its own to catch up on.
    ASSERT_TRUE(server_->restart()) << server_->why();
    testwav::WriteLevel(file("a.wav"), LevelA, 100);
    auto sound = service();
    wave(*sound, "a.wav", 150);
    // The quiet spell, and the server suspending its idle sink after it (PulseAudio and
    // WirePlumber each after a timeout of its own).
    std::this_thread::sleep_for(options_.quietSpell + 6s);
    EXPECT_FALSE(sound->status().streamRunning);
    std::vector<long> serverBefore;
    for (pid_t pid : server_->pids()) {
        serverBefore.push_back(testsupport::ContextSwitches(pid));
    }
    const long before = testsupport::ContextSwitches(0, false);
    std::this_thread::sleep_for(2s);
    EXPECT_EQ(testsupport::ContextSwitches(0, false) - before, 0) << "the service's thread woke up";
    for (std::size_t i = 0; i < serverBefore.size(); ++i) {
        EXPECT_EQ(testsupport::ContextSwitches(server_->pids()[i]) - serverBefore[i], 0)
            << "server process " << server_->pids()[i] << " ("
            << std::ifstream("/proc/" + std::to_string(server_->pids()[i]) + "/comm").rdbuf()
            << ") woke up";
    }
}

} // namespace

int main(int argc, char** argv) {
    // The client side keeps to a folder of its own too: libpulse writes its cookie to the
    // home's configuration.
    const fs::path client = Scratch();
    fs::create_directories(client / "run");
    fs::permissions(client / "run", fs::perms::owner_all);
    ScopedEnv home("HOME", client.string());
    ScopedEnv config("XDG_CONFIG_HOME", (client / "config").string());
    ScopedEnv runtime("XDG_RUNTIME_DIR", (client / "run").string());
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    std::error_code ignored;
    fs::remove_all(client, ignored);
    // Skipped for want of a sound server, not passed.
    return result == 0 && serverImpossible ? 77 : result;
}
