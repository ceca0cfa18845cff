// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The service's one playback stream, kept as long as the connection: corked while quiet, which
// lets the server and its device sleep on PipeWire and on PulseAudio alike, and uncorked for a
// cue, which then starts within a graph cycle. A cue starts on a short buffer and, once it
// sounds, goes on with a long one, so that the server wakes rarely while it plays.
#pragma once

#include "platform/sound/pulse_cue_feed.h"

#include <pulse/mainloop-api.h>

#include <chrono>
#include <functional>
#include <optional>

struct pa_context;
struct pa_stream;

namespace platform {

class PulseStream {
  public:
    struct Events {
        std::function<void()> ready;   // made and linked: a cue plays at once
        std::function<void()> changed; // corked, run dry, or closed by the server
        std::function<void()> hung;    // the server did not answer in time
    };

    PulseStream(pa_mainloop_api* api, std::chrono::milliseconds quietSpell,
                std::chrono::milliseconds answerTimeout, Events events);
    ~PulseStream();
    PulseStream(const PulseStream&) = delete;
    PulseStream& operator=(const PulseStream&) = delete;

    // Makes the stream, corked, on a ready context.
    void open(pa_context* context);
    void close();

    bool exists() const { return stream_ != nullptr; }
    bool ready() const { return ready_; }
    bool running() const { return ready_ && !corked_; }
    // Times the stream ran dry while a cue still had sound to give.
    int underruns() const { return underruns_; }

    // Cuts off what is queued and plays the cue from its start; a cue without sound leaves
    // silence.
    void play(CueFeed cue);
    // A moment of silence on a new stream: PipeWire drops the first graph cycle of a stream
    // that has never run, and it must not be the first cue's.
    void prime();

  private:
    static void OnState(pa_stream* s, void* self);
    static void OnWrite(pa_stream* s, std::size_t bytes, void* self);
    static void OnUnderflow(pa_stream* s, void* self);
    static void OnQuiet(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self);
    static void OnRaise(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self);
    static void OnTimeout(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self);
    void target(bool raised);
    void uncork();
    void feed(std::size_t bytes);
    void armQuiet();

    pa_mainloop_api* api_;
    const std::chrono::milliseconds quietSpell_;
    const std::chrono::milliseconds answerTimeout_;
    Events events_;

    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    bool ready_ = false;
    bool corked_ = true;
    bool raised_ = false;
    bool hasRun_ = false;
    pa_time_event* quietTimer_ = nullptr;
    pa_time_event* raiseTimer_ = nullptr;
    pa_time_event* answerTimer_ = nullptr;

    std::optional<CueFeed> cue_;
    std::chrono::steady_clock::time_point cueStart_{};
    int underruns_ = 0;
};

} // namespace platform
