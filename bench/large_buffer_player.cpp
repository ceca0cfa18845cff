// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The reference a sound client's cost is measured against: plays one sound file to the
// PulseAudio-protocol server of PULSE_SERVER by writing it whole into a stream buffer that
// holds all of it, then waits for it to play out. A client cannot wake less often than this.
//
//   large_buffer_player FILE
#include <pulse/error.h>
#include <pulse/simple.h>
#include <sndfile.h>

#include <cstdint>
#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: large_buffer_player FILE\n");
        return 2;
    }
    SF_INFO info{};
    SNDFILE* file = sf_open(argv[1], SFM_READ, &info);
    if (file == nullptr) {
        std::fprintf(stderr, "large_buffer_player: %s\n", sf_strerror(nullptr));
        return 1;
    }
    std::vector<int16_t> samples(static_cast<std::size_t>(info.frames) *
                                 static_cast<std::size_t>(info.channels));
    const sf_count_t frames = sf_readf_short(file, samples.data(), info.frames);
    sf_close(file);
    const auto bytes = static_cast<uint32_t>(frames * info.channels * 2);

    const pa_sample_spec format{PA_SAMPLE_S16LE, static_cast<uint32_t>(info.samplerate),
                                static_cast<uint8_t>(info.channels)};
    pa_buffer_attr attr{};
    attr.maxlength = bytes;
    attr.tlength = bytes;
    attr.prebuf = static_cast<uint32_t>(-1);
    attr.minreq = static_cast<uint32_t>(-1);
    attr.fragsize = static_cast<uint32_t>(-1);
    int error = 0;
    pa_simple* stream = pa_simple_new(nullptr, "large-buffer reference", PA_STREAM_PLAYBACK,
                                      nullptr, "cue", &format, nullptr, &attr, &error);
    if (stream == nullptr) {
        std::fprintf(stderr, "large_buffer_player: %s\n", pa_strerror(error));
        return 1;
    }
    if (pa_simple_write(stream, samples.data(), bytes, &error) < 0 ||
        pa_simple_drain(stream, &error) < 0) {
        std::fprintf(stderr, "large_buffer_player: %s\n", pa_strerror(error));
    }
    pa_simple_free(stream);
    return 0;
}
