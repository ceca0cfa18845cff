// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/sound/cue_decoder.h"

#include <samplerate.h>
#include <sndfile.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace platform {

namespace {

// Turns a sound file held in memory into 16-bit stereo at one fixed rate, in pieces, as the caller
// asks for them. Open hands the bytes to libsndfile through a set of callbacks and sets up a
// resampler only if the rates differ. Each read then pulls float frames through nextFrames, which
// takes them straight from readStereo or by way of the resampler, and converts them to integers.
// All progress lives in State, so successive reads continue where the last one stopped.
constexpr std::size_t ChunkFrames = 1024;

// libsndfile reads the bytes in memory through these.
struct Memory {
    std::string bytes;
    sf_count_t position = 0;
};

sf_count_t Length(void* user) {
    return static_cast<sf_count_t>(static_cast<Memory*>(user)->bytes.size());
}

sf_count_t Seek(sf_count_t offset, int whence, void* user) {
    auto* m = static_cast<Memory*>(user);
    const auto size = static_cast<sf_count_t>(m->bytes.size());
    sf_count_t to = offset;
    if (whence == SEEK_CUR) {
        to += m->position;
    } else if (whence == SEEK_END) {
        to += size;
    }
    // A target equal to size is allowed, as it is the end of the data. Refusing anything outside 0
    // to size keeps position valid for the subtraction and the pointer in Read.
    if (to < 0 || to > size) {
        return -1;
    }
    m->position = to;
    return to;
}

sf_count_t Read(void* out, sf_count_t count, void* user) {
    auto* m = static_cast<Memory*>(user);
    const auto size = static_cast<sf_count_t>(m->bytes.size());
    // Near the end the count shrinks to what is left: with 100 bytes, position 90 and a request
    // for 64, 10 are copied. At the end the result is 0, which libsndfile takes as end of file.
    const sf_count_t n = std::max<sf_count_t>(0, std::min(count, size - m->position));
    std::memcpy(out, m->bytes.data() + m->position, static_cast<std::size_t>(n));
    m->position += n;
    return n;
}

sf_count_t Write(const void*, sf_count_t, void*) {
    return 0;
}

sf_count_t Tell(void* user) {
    return static_cast<Memory*>(user)->position;
}

SF_VIRTUAL_IO MemoryIo{Length, Seek, Read, Write, Tell};

} // namespace

// libsndfile keeps a pointer to memory for as long as file is open, so a State must stay at one
// address; the decoder moves only the unique_ptr to it. The destructor body closes file before the
// members, memory among them, are destroyed.
struct CueDecoder::State {
    Memory memory;
    SF_INFO info{};
    SNDFILE* file = nullptr;
    SRC_STATE* resampler = nullptr; // none when the file is at Rate already
    double ratio = 1.0;
    std::vector<float> fileFrames = std::vector<float>(ChunkFrames);
    std::vector<float> in = std::vector<float>(ChunkFrames * Channels);
    // Frames inUsed up to inHave of in are decoded but not yet taken by the resampler. Both count
    // frames, not samples.
    std::size_t inUsed = 0;
    std::size_t inHave = 0;
    bool inputEnded = false;
    bool finished = false;
    std::size_t given = 0;
    std::vector<float> out = std::vector<float>(ChunkFrames * Channels);

    ~State() {
        if (resampler != nullptr) {
            src_delete(resampler);
        }
        if (file != nullptr) {
            sf_close(file);
        }
    }

    // The file's next frames as stereo: mono on both sides, beyond two channels the first two.
    std::size_t readStereo(float* to, std::size_t frames) {
        const auto channels = static_cast<std::size_t>(info.channels);
        // Sized by the file's own channel count, since libsndfile writes whole interleaved frames:
        // 1024 frames of six channels need 6144 floats.
        fileFrames.resize(frames * channels);
        const sf_count_t got =
            sf_readf_float(file, fileFrames.data(), static_cast<sf_count_t>(frames));
        if (got <= 0) {
            return 0;
        }
        for (std::size_t i = 0; i < static_cast<std::size_t>(got); ++i) {
            const float left = fileFrames[i * channels];
            to[2 * i] = left;
            to[2 * i + 1] = channels > 1 ? fileFrames[i * channels + 1] : left;
        }
        return static_cast<std::size_t>(got);
    }

    // Leaves up to want frames in out and returns their number, 0 meaning the end or an error. As
    // out holds ChunkFrames frames, want must not exceed that.
    std::size_t nextFrames(std::size_t want) {
        if (resampler == nullptr) {
            return readStereo(out.data(), want);
        }
        for (;;) {
            // Refilled only once the resampler has used everything up, because a step may take
            // just part of the input.
            if (inUsed == inHave && !inputEnded) {
                inHave = readStereo(in.data(), ChunkFrames);
                inUsed = 0;
                inputEnded = inHave == 0;
            }
            SRC_DATA step{};
            step.data_in = in.data() + inUsed * Channels;
            step.input_frames = static_cast<long>(inHave - inUsed);
            step.data_out = out.data();
            step.output_frames = static_cast<long>(want);
            // Tells the resampler that nothing more follows, so that it releases the frames its
            // filter still holds back.
            step.end_of_input = inputEnded ? 1 : 0;
            step.src_ratio = ratio;
            if (src_process(resampler, &step) != 0) {
                return 0;
            }
            inUsed += static_cast<std::size_t>(step.input_frames_used);
            if (step.output_frames_gen > 0) {
                return static_cast<std::size_t>(step.output_frames_gen);
            }
            // A step without output is normal while the filter is filling, so the loop goes on
            // with more input. Only after the input has ended does it mean that the tail is out.
            if (inputEnded) {
                return 0;
            }
        }
    }
};

std::unique_ptr<CueDecoder> CueDecoder::Open(std::string bytes) {
    auto state = std::make_unique<State>();
    state->memory.bytes = std::move(bytes);
    state->file = sf_open_virtual(&MemoryIo, SFM_READ, &state->info, &state->memory);
    if (state->file == nullptr || state->info.channels < 1 || state->info.frames <= 0 ||
        state->info.samplerate < 1 || state->info.samplerate > HighestFileRate) {
        return nullptr;
    }
    // Output rate over input rate, as libsamplerate expects: a 24000 Hz file gives 2.0, two frames
    // out for each one in.
    state->ratio = static_cast<double>(Rate) / state->info.samplerate;
    if (state->info.samplerate != Rate) {
        if (src_is_valid_ratio(state->ratio) == 0) {
            return nullptr;
        }
        int error = 0;
        state->resampler = src_new(SRC_SINC_FASTEST, Channels, &error);
        if (state->resampler == nullptr) {
            return nullptr;
        }
    }
    return std::unique_ptr<CueDecoder>(new CueDecoder(std::move(state)));
}

CueDecoder::CueDecoder(std::unique_ptr<State> state) : state_(std::move(state)) {}

CueDecoder::~CueDecoder() = default;

std::size_t CueDecoder::read(int16_t* out, std::size_t frames) {
    // Cannot wrap below zero, as given grows only by amounts already capped here. With 1,439,000
    // of the 1,440,000 frames given, a request for 4096 is cut to 1000.
    frames = std::min(frames, LongestFrames - state_->given);
    std::size_t done = 0;
    while (done < frames && !state_->finished) {
        const std::size_t got = state_->nextFrames(std::min(frames - done, ChunkFrames));
        if (got == 0) {
            // Remembered, so that later calls return 0 without going back to the file or the
            // resampler.
            state_->finished = true;
            break;
        }
        // The length is in samples, hence the factor Channels. Values beyond full scale are
        // clipped by the library rather than wrapping round.
        src_float_to_short_array(state_->out.data(), out + done * Channels,
                                 static_cast<int>(got * Channels));
        done += got;
    }
    state_->given += done;
    return done;
}

int CueDecoder::fileRate() const {
    return state_->info.samplerate;
}

int CueDecoder::fileChannels() const {
    return state_->info.channels;
}

} // namespace platform
