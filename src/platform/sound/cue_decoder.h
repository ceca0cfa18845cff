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
// as it is asked for, so a long file costs neither time nor memory up front, and it ends after
// Longest: the file's size says little about its length (16 MB of 8-bit sound at 1 kHz is
// four and a half hours).
class CueDecoder {
  public:
    static constexpr int Rate = 48000;
    static constexpr int Channels = 2;
    // The game's cues last 0.1 to 5.2 s and its longest pause is 5 s: every cue the game's
    // timing is made for, and any sound a player might put in a cue's place, fits six times
    // over. A longer one plays its first 30 s, which keeps a decoded cue under 6 MB.
    static constexpr int LongestSeconds = 30;
    static constexpr std::size_t LongestFrames = std::size_t{Rate} * LongestSeconds;
    // Above the highest rate sound hardware runs at, resampling a second of sound takes the
    // resampler longer than a second.
    static constexpr int HighestFileRate = 384000;

    // Null when the bytes are not a sound libsndfile can read, one without any frames, or one
    // at a rate the resampler cannot bring to Rate (below 188 Hz or above HighestFileRate).
    static std::unique_ptr<CueDecoder> Open(std::string bytes);
    ~CueDecoder();
    CueDecoder(const CueDecoder&) = delete;
    CueDecoder& operator=(const CueDecoder&) = delete;

    // Writes up to `frames` interleaved 16-bit stereo frames at Rate; fewer only at the end,
    // 0 once the sound is over, LongestFrames have been given, or the file turns out broken
    // part way.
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
