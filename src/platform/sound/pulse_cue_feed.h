// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// One cue on its way into the stream: the sound read from its file (or the bell's), then a
// little silence that carries its end through, written in as few and as large pieces as the
// stream takes, so that a playing cue costs neither us nor the server a wake-up per period.
#pragma once

#include "platform/sound/cue_decoder.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

struct pa_stream;

namespace platform {

class CueFeed {
  public:
    static constexpr std::size_t FrameBytes = sizeof(int16_t) * CueDecoder::Channels;

    // Null: no sound, which still cuts off the one before.
    explicit CueFeed(std::unique_ptr<CueDecoder> sound);
    // A moment of silence alone.
    static CueFeed Silence();

    // Puts a moment of silence before the sound, for a stream that has never run: PipeWire
    // drops the first graph cycles of one.
    void leadIn();

    // Writes up to `bytes` of what is left; returns how many it wrote.
    std::size_t write(pa_stream* stream, std::size_t bytes);
    // Everything, the silence after the sound too, has been written.
    bool done() const { return tail_ == 0; }
    // How long what was written so far plays.
    std::chrono::milliseconds written() const;

  private:
    std::unique_ptr<CueDecoder> sound_;
    std::size_t lead_ = 0;
    std::size_t tail_;
    std::size_t frames_ = 0;
};

} // namespace platform
