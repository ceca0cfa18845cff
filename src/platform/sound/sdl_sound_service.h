// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The sound service on SDL2_mixer: one channel, each file read afresh, the freedesktop bell in
// place of a file that cannot be played, and the audio device open only while it is needed.
#pragma once

#include "platform/sound_service.h"

#include <QTimer>

#include <chrono>
#include <optional>
#include <string>

struct Mix_Chunk;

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
    ~SdlSoundService() override;
    SdlSoundService(const SdlSoundService&) = delete;
    SdlSoundService& operator=(const SdlSoundService&) = delete;

    // Call on the thread that runs the Qt event loop; the device is closed from that loop.
    bool play(const char* fileName) override;

    bool deviceOpen() const { return open_; }
    bool playing() const;

  private:
    bool openDevice();
    void closeDevice();
    Mix_Chunk* loadBell() const;
    std::chrono::milliseconds lengthOf(const Mix_Chunk& chunk) const;
    void quietCheck();

    Options options_;
    bool open_ = false;
    bool subsystemUp_ = false;
    // After the first failure to open a device the service stays silent, so that a machine
    // without sound keeps the game's timing and says so once.
    bool failed_ = false;
    // The chunk on the channel; freed only after the channel has been halted.
    Mix_Chunk* chunk_ = nullptr;
    QTimer idle_;
    bool overdue_ = false;
};

} // namespace platform
