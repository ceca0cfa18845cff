// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The cue decoder on files of the kinds a cue may have: it must give the stream's one format
// whatever the file's rate, width and channels, and refuse what is not a sound.
#include "platform/sound/cue_decoder.h"
#include "test_wav.h"

#include <sndfile.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace fs = std::filesystem;

namespace {

using platform::CueDecoder;

std::vector<int16_t> DecodeAll(CueDecoder& decoder) {
    std::vector<int16_t> all;
    int16_t buffer[2 * 333]; // an odd size, to cross the decoder's own chunks
    while (const std::size_t got = decoder.read(buffer, 333)) {
        all.insert(all.end(), buffer, buffer + 2 * got);
    }
    return all;
}

// A constant-level file written by libsndfile in the given format.
std::string Written(int format, int rate, int channels, double level, int ms) {
    const fs::path path = fs::temp_directory_path() / ("krimpo-decoder-" + std::to_string(format) +
                                                       "-" + std::to_string(rate) + ".snd");
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    EXPECT_NE(file, nullptr) << sf_strerror(nullptr);
    std::vector<float> frames(static_cast<std::size_t>(rate) * ms / 1000 * channels,
                              static_cast<float>(level));
    sf_writef_float(file, frames.data(), static_cast<sf_count_t>(frames.size() / channels));
    sf_close(file);
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    fs::remove(path);
    return bytes;
}

struct Kind {
    const char* what;
    int format;
    int rate;
    int channels;
};

void PrintTo(const Kind& k, std::ostream* os) {
    *os << k.what;
}

class CueDecoderKinds : public testing::TestWithParam<Kind> {};

TEST_P(CueDecoderKinds, GivesTheSoundAtTheStreamsRateInStereoAtItsLevel) {
    const Kind& k = GetParam();
    constexpr double Level = 0.25;
    auto decoder = CueDecoder::Open(Written(k.format, k.rate, k.channels, Level, 400));
    ASSERT_NE(decoder, nullptr);
    EXPECT_EQ(decoder->fileRate(), k.rate);
    const std::vector<int16_t> all = DecodeAll(*decoder);
    // The whole length at the stream's rate, within the resampler's few frames either way
    // (and Vorbis's own).
    EXPECT_NEAR(static_cast<double>(all.size()) / 2, 0.4 * CueDecoder::Rate, 200);
    // Away from the edges, where a filter rings, both sides have the level.
    const std::size_t middle = all.size() / 2 & ~std::size_t{1};
    EXPECT_NEAR(all[middle], Level * 32768, 400);
    EXPECT_NEAR(all[middle + 1], Level * 32768, 400);
}

INSTANTIATE_TEST_SUITE_P(
    Files, CueDecoderKinds,
    testing::Values(Kind{"the game's own: 22 050 Hz mono 16-bit", SF_FORMAT_WAV | SF_FORMAT_PCM_16,
                         22050, 1},
                    Kind{"8 kHz mono unsigned 8-bit", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 8000, 1},
                    Kind{"44.1 kHz stereo 24-bit", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 44100, 2},
                    Kind{"48 kHz float, four channels", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 48000, 4},
                    Kind{"Ogg Vorbis, as the bell", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, 2}));

TEST(CueDecoder, AFileAtTheStreamsFormatComesThroughSampleForSample) {
    auto decoder = CueDecoder::Open(testwav::LevelWav(-7000, 250));
    ASSERT_NE(decoder, nullptr);
    const std::vector<int16_t> all = DecodeAll(*decoder);
    ASSERT_EQ(static_cast<long>(all.size()), testwav::SamplesIn(250));
    EXPECT_EQ(std::count(all.begin(), all.end(), -7000), testwav::SamplesIn(250));
}

TEST(CueDecoder, RefusesWhatIsNotASound) {
    const std::string good = testwav::LevelWav(3000, 100);
    std::string noChannels = good;
    noChannels.replace(testwav::ChannelsAt, 2, std::string(2, '\0'));
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"text", "this is not a sound at all\n"},
        {"a header cut short", good.substr(0, 30)},
        {"no channels", noChannels},
        {"no frames", testwav::LevelWav(3000, 0)},
    };
    for (const auto& [what, bytes] : cases) {
        EXPECT_EQ(CueDecoder::Open(bytes), nullptr) << what;
    }
}

TEST(CueDecoder, AFileCutShortPlaysWhatThereIs) {
    const std::string good = testwav::LevelWav(3000, 100);
    const std::size_t cut = good.size() / 2;
    auto decoder = CueDecoder::Open(good.substr(0, cut));
    ASSERT_NE(decoder, nullptr);
    const auto all = DecodeAll(*decoder);
    // The whole frames after the 44 bytes of header.
    EXPECT_EQ(all.size(), (cut - 44) / 4 * 2);
    EXPECT_EQ(std::count(all.begin(), all.end(), 3000), static_cast<long>(all.size()));
}

} // namespace
