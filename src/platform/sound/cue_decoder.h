// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// A cue's sound file decoded a piece at a time into the one format the sound stream takes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

// Reads the file's bytes with libsndfile (WAV in its PCM, float and ADPCM kinds, Ogg Vorbis
// and the other formats it knows) and resamples them with libsamplerate. The output is made
// as it is asked for, so a long file costs neither time nor memory up front.
class CueDecoder {
  public:
    static constexpr int Rate = 48000;
    static constexpr int Channels = 2;

    // Null when the bytes are not a sound libsndfile can read, or one without any frames.
    static std::unique_ptr<CueDecoder> Open(std::string bytes);
    ~CueDecoder();
    CueDecoder(const CueDecoder&) = delete;
    CueDecoder& operator=(const CueDecoder&) = delete;

    // Writes up to `frames` interleaved 16-bit stereo frames at Rate; fewer only at the end,
    // 0 once the sound is over or the file turns out broken part way.
    std::size_t read(int16_t* out, std::size_t frames);

    // The file's own format, for the record.
    int fileRate() const;
    int fileChannels() const;

  private:
    struct State;
    explicit CueDecoder(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

} // namespace platform
