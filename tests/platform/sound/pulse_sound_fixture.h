// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// What the libpulse service's tests share: a private sound server of the machine's own kind
// (PipeWire with pipewire-pulse, or PulseAudio) for the whole program, heard at the monitor of
// its null sink, and the fixture that makes a service for it and plays cues as the window does.
#pragma once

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

namespace pulsetest {

inline bool serverImpossible = false;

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

// Besides, the cycles a loaded machine made PipeWire drop inside the sound (see Heard): the
// game cannot help those, and a cue cut short at either end still fails.
inline long HeardOf(const Heard& heard, int16_t level) {
    return heard.of(level) + heard.gapsIn(level);
}

inline bool Whole(const Heard& heard, int16_t level, int ms) {
    return HeardOf(heard, level) >= testwav::SamplesIn(ms) - Slack;
}

inline void ExpectWhole(const Heard& heard, int16_t level, int ms) {
    EXPECT_GE(HeardOf(heard, level), testwav::SamplesIn(ms) - Slack) << heard.describe();
    EXPECT_LE(heard.of(level), testwav::SamplesIn(ms)) << heard.describe();
}

// For failure messages: where the service stands with its server.
inline std::string Describe(const platform::PulseSoundService::Status& s) {
    return std::string("service ") + (s.connected ? "connected" : "not connected") +
           (s.streamReady ? ", stream ready" : ", no stream") +
           (s.streamRunning ? ", running" : ", corked") + ", " + std::to_string(s.outages) +
           " outages";
}

// Waits until the service has a stream on its server, the state in which a cue plays at once.
inline bool WaitForStream(const platform::PulseSoundService& sound,
                          std::chrono::milliseconds timeout) {
    const auto end = Clock::now() + timeout;
    while (!(sound.status().connected && sound.status().streamReady)) {
        if (Clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

inline fs::path Scratch() {
    // Short: a socket's path has room for 107 bytes only.
    std::string pattern = (fs::temp_directory_path() / "krimpo-pa-XXXXXX").string();
    return mkdtemp(pattern.data());
}

inline std::chrono::microseconds Since(Clock::time_point start) {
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

    // A service with its stream made, as the game's is by its first press; how soon that is
    // has a test of its own. On a loaded machine a cue played before then started late and
    // was cut off after less than its pause.
    std::unique_ptr<platform::PulseSoundService> service() {
        auto s = std::make_unique<platform::PulseSoundService>(options_);
        EXPECT_TRUE(WaitForStream(*s, 5s))
            << "no stream on " << server_->name() << ": " << Describe(s->status());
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

    inline static fs::path* scratch_ = nullptr;
    inline static SoundServer* server_ = nullptr;
    fs::path dir_;
    platform::PulseSoundService::Options options_;
    platform::LoopState loop_{[] {}};
    platform::QtTicks ticks_;
    platform::QtEventPump pump_{loop_};
    pacing::DelayFn delay_ = pacing::MakeDelay(ticks_, pump_);
};

} // namespace pulsetest
