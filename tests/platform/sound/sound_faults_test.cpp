// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The real SDL sound service where sound fails: no device at all, and a sound server (a
// private one of the machine's kind) that ends while a cue plays. The cues go through the game's
// own Wave and pause on the real clock and event loop, so a call that blocks or a pause that
// stretches shows as time.
#include "pacing/wave.h"
#include "platform/loop/loop_state.h"
#include "platform/loop/qt_event_pump.h"
#include "platform/loop/qt_ticks.h"
#include "platform/sound/sdl_sound_service.h"
#include "support/scoped_env.h"
#include "support/sound_server.h"
#include "test_wav.h"

#include <SDL.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

bool serverImpossible = false;

// Ends the process with a message when the test gets stuck, rather than at ctest's limit.
class Watchdog {
  public:
    explicit Watchdog(std::chrono::seconds limit)
        : thread_([this, limit] {
              const auto end = Clock::now() + limit;
              while (!done_.load()) {
                  if (Clock::now() > end) {
                      std::fprintf(stderr, "sound_faults_test: stuck for %lld s\n",
                                   static_cast<long long>(limit.count()));
                      std::abort();
                  }
                  std::this_thread::sleep_for(10ms);
              }
          }) {}
    ~Watchdog() {
        done_.store(true);
        thread_.join();
    }

  private:
    std::atomic<bool> done_{false};
    std::thread thread_;
};

std::chrono::milliseconds Since(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

// A cue as the game gives it, on the real clock: how long the play call held, and the whole.
struct Timed {
    std::chrono::milliseconds call;
    std::chrono::milliseconds whole;
};

class TimingSound : public platform::SoundService {
  public:
    explicit TimingSound(platform::SoundService& real) : real_(real) {}
    bool play(const char* fileName) override {
        const auto start = Clock::now();
        lastResult = real_.play(fileName);
        lastCall = Since(start);
        return lastResult;
    }
    std::chrono::milliseconds lastCall{0};
    bool lastResult = false;

  private:
    platform::SoundService& real_;
};

class SoundFaults : public ::testing::Test {
  protected:
    SoundFaults() : pump_(loop_), delay_(pacing::MakeDelay(ticks_, pump_)) {
        EXPECT_TRUE(dir_.isValid());
        testwav::WriteLevel(file("short.wav"), 3000, 100);
        testwav::WriteLevel(file("long.wav"), 3000, 5000);
    }

    std::string file(const char* name) const { return dir_.filePath(name).toStdString(); }

    // Wave, through the window's steps: start the cue, then pause on the event loop.
    Timed wave(TimingSound& sound, const std::string& cueFile, int32_t pauseMs) {
        const auto start = Clock::now();
        // Wave appends ".wav" to the cue's name.
        pacing::Wave(sound, delay_, cueFile.substr(0, cueFile.size() - 4), pauseMs);
        return {sound.lastCall, Since(start)};
    }

    void pumpFor(std::chrono::milliseconds length) { delay_(static_cast<int32_t>(length.count())); }

    // The pause is the same whatever the sound did: at least its length, and not much more.
    // Ticks are whole milliseconds, so on the real clock a pause may end up to 1 ms early.
    static void ExpectPause(const Timed& t, int32_t pauseMs) {
        EXPECT_LT(t.call, 200ms) << "the play call held the game";
        EXPECT_GE(t.whole.count(), pauseMs - 1);
        EXPECT_LT(t.whole.count(), pauseMs + 150) << "the pause stretched";
    }

    QTemporaryDir dir_;
    platform::LoopState loop_{[] {}};
    platform::QtTicks ticks_;
    platform::QtEventPump pump_;
    pacing::DelayFn delay_;
};

// ---- no device ----------------------------------------------------------------------------

TEST_F(SoundFaults, WithoutAnyDeviceTheCuesKeepTheirPausesAndTheServiceSaysSoOnce) {
    QTemporaryDir empty;
    const QString noAlsa = empty.filePath("asound.conf");
    QFile(noAlsa).open(QIODevice::WriteOnly);
    struct Case {
        const char* what;
        const char* driver;
    };
    // alsa with a configuration that defines no card; pulseaudio with no server to reach.
    const Case cases[] = {{"no such driver", "nonexistent"},
                          {"alsa without a card", "alsa"},
                          {"pulseaudio without a server", "pulseaudio"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Watchdog watchdog(30s);
        ScopedEnv driver("SDL_AUDIODRIVER", c.driver);
        ScopedEnv alsa("ALSA_CONFIG_PATH", noAlsa.toStdString());
        ScopedEnv pulse("PULSE_SERVER", empty.filePath("no-server").toStdString());
        platform::SdlSoundService::Options options;
        options.dataDirs = dir_.path().toStdString(); // no bell either
        testing::internal::CaptureStderr();
        {
            platform::SdlSoundService real(options);
            TimingSound sound(real);
            bool first = true;
            for (const auto& [cue, pause] : {std::pair{"short.wav", 500},
                                             {"long.wav", 1000},
                                             {"short.wav", 0},
                                             {"short.wav", 300}}) {
                ExpectPause(wave(sound, file(cue), pause), pause);
                // The first cue's call cannot know yet: the service's thread opens the device.
                if (!first) {
                    EXPECT_FALSE(sound.lastResult);
                }
                first = false;
            }
            EXPECT_FALSE(real.deviceOpen());
            EXPECT_FALSE(real.playing());
        }
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(said.rfind("krimpo: no sound: ", 0), 0u) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    }
}

// ---- the sound server ends during a cue ---------------------------------------------------

TEST_F(SoundFaults, TheServerEndingDuringACueKeepsTheTimingAndNothingHangs) {
    struct Case {
        const char* what;
        int signal;
    };
    for (const auto& c : {Case{"server killed", SIGKILL}, Case{"server told to end", SIGTERM}}) {
        SCOPED_TRACE(c.what);
        QTemporaryDir serverDir;
        testsupport::SoundServer server(serverDir.path().toStdString());
        std::fprintf(stderr, "sound server: %s\n", server.name());
        if (!server.why().empty()) {
            serverImpossible = true;
            GTEST_SKIP() << server.why();
        }
        Watchdog watchdog(60s);
        ScopedEnv driver("SDL_AUDIODRIVER", "pulseaudio");
        ScopedEnv pulse("PULSE_SERVER", server.address());
        platform::SdlSoundService::Options options;
        options.quietSpell = 500ms;
        options.dataDirs = dir_.path().toStdString();
        auto real = std::make_unique<platform::SdlSoundService>(options);
        TimingSound sound(*real);

        ExpectPause(wave(sound, file("long.wav"), 300), 300);
        ASSERT_TRUE(sound.lastResult) << "the cue did not start on the server";
        ASSERT_STREQ(SDL_GetCurrentAudioDriver(), "pulseaudio");
        EXPECT_TRUE(real->playing());

        server.signal(c.signal);
        ASSERT_TRUE(server.pids().empty()) << "the server did not end";
        // The game goes on with its cues as if nothing had happened.
        for (const auto& [cue, pause] : {std::pair{"short.wav", 500},
                                         {"long.wav", 1000},
                                         {"short.wav", 0},
                                         {"short.wav", 300}}) {
            ExpectPause(wave(sound, file(cue), pause), pause);
        }
        // The device closes after its quiet spell, and a cue after that cannot block either.
        const auto waitClose = Clock::now();
        while (real->deviceOpen() && Since(waitClose) < 10s) {
            pumpFor(50ms);
        }
        EXPECT_FALSE(real->deviceOpen()) << "the device was never closed";
        // The service's thread finds no server for the first cue; the calls after it say so.
        ExpectPause(wave(sound, file("short.wav"), 200), 200);
        const auto waitTry = Clock::now();
        while (real->playing() && Since(waitTry) < 10s) {
            pumpFor(20ms);
        }
        ExpectPause(wave(sound, file("short.wav"), 200), 200);
        EXPECT_FALSE(sound.lastResult) << "no server, no sound";
        const auto destroy = Clock::now();
        real.reset();
        EXPECT_LT(Since(destroy), 2s) << "closing the service waited for the dead server";
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // Skipped for want of a sound server, not passed.
    return result == 0 && serverImpossible ? 77 : result;
}
