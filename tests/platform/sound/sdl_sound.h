// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// What the SDL sound service's tests share: a folder of their own with the cues they write,
// the service made on it, the mixer's output, and the Qt event loop kept turning.
#pragma once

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
#include <condition_variable>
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

namespace sdltest {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

inline constexpr int16_t LevelA = 3000;
inline constexpr int16_t LevelB = -7000;
inline constexpr int16_t LevelBell = 11000;
inline constexpr int16_t LevelOther = -9000;

// Keeps the Qt event loop turning, as the game's pauses do, until done() or the time is up.
inline bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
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

inline void PumpFor(std::chrono::milliseconds length) {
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

    // What was heard, once the buffer the mixer is filling now has reached the tap as well: the
    // service tells that a cue is over from inside the mixer's pass, before the tap sees that
    // pass's buffer. A closed device has had its last pass already.
    Heard settled() {
        std::unique_lock lock(mutex_);
        const long until = passes_ + 2;
        passed_.wait_for(lock, 500ms, [&] { return passes_ >= until; });
        return heard_;
    }

  private:
    static void Listen(void* self, Uint8* stream, int len) {
        auto* tap = static_cast<MixTap*>(self);
        {
            std::lock_guard lock(tap->mutex_);
            tap->heard_.add(reinterpret_cast<const int16_t*>(stream), len / 2);
            ++tap->passes_;
        }
        tap->passed_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable passed_;
    Heard heard_;
    long passes_ = 0;
};

inline fs::path BellPath(const fs::path& dataDir, const char* ext = ".wav") {
    return dataDir / "sounds/freedesktop/stereo" / (std::string("bell") + ext);
}

inline void WriteBell(const fs::path& dataDir, int16_t level) {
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

} // namespace sdltest
