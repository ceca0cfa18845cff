// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The sound service on libpulse, for desktops whose sound server speaks the PulseAudio
// protocol (PulseAudio itself, PipeWire through pipewire-pulse): one playback stream kept
// for the whole run and fed from a thread of its own, so that a cue neither waits for the
// server nor for its file. The parts: the connection (pulse_connection), the stream
// (pulse_stream) and the feeding of a cue (pulse_cue_feed).
#pragma once

#include "platform/sound_service.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace platform {

class PulseSoundService : public SoundService {
  public:
    struct Options {
        // How long the stream keeps running once a sound has ended. Corked, it lets the server
        // and the device sleep.
        std::chrono::milliseconds quietSpell{2000};
        // Where the bell is looked for, in the form of XDG_DATA_DIRS; unset reads that
        // variable.
        std::optional<std::string> dataDirs;
        // A server in the form of PULSE_SERVER; unset, libpulse finds the desktop's own.
        std::optional<std::string> server;
        // A server that takes longer than this to accept us or a new stream counts as gone.
        std::chrono::milliseconds answerTimeout{2000};
        // After the server has gone, it is reached again as soon as its socket is back; a cue
        // tries too, but not sooner than this after the last try.
        std::chrono::milliseconds retryAfter{3000};
    };

    enum class Reach {
        Unknown,  // the first connection is still being made
        Server,   // a server answered once, or is there but hung
        NoServer, // the first connection found no server: another service should play
    };

    struct Status {
        bool connected = false;
        bool streamReady = false;
        bool streamRunning = false; // uncorked and fed
        bool onPipeWire = false;
        std::string serverName;
        int outages = 0;   // the lines said about a lost server
        int underruns = 0; // times the stream ran dry while a cue still had sound to give
    };

    // Starts connecting at once, on the service's thread.
    PulseSoundService();
    explicit PulseSoundService(Options options);
    // Waits for the service's thread only briefly: a hung server never holds the exit.
    ~PulseSoundService() override;
    PulseSoundService(const PulseSoundService&) = delete;
    PulseSoundService& operator=(const PulseSoundService&) = delete;

    // Hands the cue to the service's thread and returns at once. The file is read there, so
    // the result tells only whether a regular file of a playable size is there.
    bool play(const char* fileName) override;

    Reach reach() const;
    Status status() const;

    // What the service and its thread share; the thread keeps it alive as long as it runs.
    struct Shared;

  private:
    std::shared_ptr<Shared> shared_;
};

} // namespace platform
