// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The libpulse sound service with its server missing, killed or hung, the choice between it
// and SDL, and the quiet after the cues; and the program's main.
#include "platform/sound/system_sound_service.h"
#include "sound/pulse_sound_fixture.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

using namespace pulsetest;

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
    // WirePlumber each after a timeout of its own, about 5 s). On a loaded machine
    // WirePlumber has come later: the idle sink's clock still ticked 6 s after the cue. So
    // from then on, until the servers have slept through a quarter of a second, for 15 s at
    // most; a stream left running keeps them awake all that time.
    std::this_thread::sleep_for(options_.quietSpell + 6s);
    EXPECT_FALSE(sound->status().streamRunning);
    const auto asleep = [this] {
        std::vector<long> before;
        for (pid_t pid : server_->pids()) {
            before.push_back(testsupport::ContextSwitches(pid));
        }
        std::this_thread::sleep_for(250ms);
        for (std::size_t i = 0; i < before.size(); ++i) {
            if (testsupport::ContextSwitches(server_->pids()[i]) != before[i]) {
                return false;
            }
        }
        return true;
    };
    for (const auto end = Clock::now() + 15s; !asleep() && Clock::now() < end;) {
    }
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
