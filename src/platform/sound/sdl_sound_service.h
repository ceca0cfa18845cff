// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The sound service on SDL2_mixer: each file read afresh and decoded by the cue reader on a
// thread of the service's own, the freedesktop bell in place of a file that cannot be played,
// and the audio device open only while it is needed.
#pragma once

#include "platform/sound_service.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace platform {

class SdlSoundService : public SoundService {
  public:
    struct Options {
        // How long the device stays open once the sound has ended. An open device keeps a
        // thread of ours and the sound server waking many times a second, even in silence.
        std::chrono::milliseconds quietSpell{2000};
        // Where the bell is looked for, in the form of XDG_DATA_DIRS; unset reads that
        // variable.
        std::optional<std::string> dataDirs;
    };

    SdlSoundService();
    explicit SdlSoundService(Options options);
    // Waits for the service's thread, which closes the device.
    ~SdlSoundService() override;
    SdlSoundService(const SdlSoundService&) = delete;
    SdlSoundService& operator=(const SdlSoundService&) = delete;

    // Hands the cue to the service's thread and returns at once. The file is read and decoded
    // there, so the result tells only whether a regular file of a playable size is there and
    // no device has failed so far.
    bool play(const char* fileName) override;

    bool deviceOpen() const;
    // A cue handed over and not yet over: waiting, being read, or sounding.
    bool playing() const;

    // What the service, its thread and the audio callback share.
    struct Shared;

  private:
    std::shared_ptr<Shared> shared_;
    std::thread thread_;
};

} // namespace platform
