// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/sound/pulse_cue_feed.h"

#include <pulse/stream.h>

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

// pipewire-pulse plays whole graph cycles only and drops a last part-filled one: this much
// silence, longer than the longest cycle a desktop server runs, carries the sound's end through.
constexpr std::size_t TailFrames = 4096;
// Two of PipeWire's longest graph cycles at the start.
constexpr std::size_t LeadInFrames = 2048;

} // namespace

CueFeed::CueFeed(std::unique_ptr<CueDecoder> sound)
    : sound_(std::move(sound)), tail_(sound_ != nullptr ? TailFrames : 0) {}

void CueFeed::leadIn() {
    if (sound_ != nullptr) {
        lead_ = LeadInFrames;
    }
}

CueFeed CueFeed::Silence() {
    CueFeed feed(nullptr);
    feed.tail_ = TailFrames;
    return feed;
}

std::size_t CueFeed::write(pa_stream* stream, std::size_t bytes) {
    std::size_t wrote = 0;
    while (bytes - wrote >= FrameBytes && tail_ > 0) {
        void* buffer = nullptr;
        std::size_t size = bytes - wrote;
        if (pa_stream_begin_write(stream, &buffer, &size) < 0 || size < FrameBytes) {
            break;
        }
        std::size_t frames = std::min(size, bytes - wrote) / FrameBytes;
        auto* out = static_cast<int16_t*>(buffer);
        std::size_t got = 0;
        if (lead_ > 0) {
            got = std::min(frames, lead_);
            std::memset(out, 0, got * FrameBytes);
            lead_ -= got;
        } else if (sound_ != nullptr) {
            got = sound_->read(out, frames);
            if (got < frames) {
                sound_.reset(); // over, or broken part way: the silence follows
            }
        }
        if (got == 0) {
            got = std::min(frames, tail_);
            std::memset(out, 0, got * FrameBytes);
            tail_ -= got;
        }
        pa_stream_write(stream, buffer, got * FrameBytes, nullptr, 0, PA_SEEK_RELATIVE);
        frames_ += got;
        wrote += got * FrameBytes;
    }
    return wrote;
}

std::chrono::milliseconds CueFeed::written() const {
    return std::chrono::milliseconds(frames_ * 1000 / CueDecoder::Rate);
}

} // namespace platform
