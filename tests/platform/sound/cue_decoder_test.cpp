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
#include <functional>
#include <iterator>
#include <optional>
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

// Files whose size says little about their length: at a low rate a few megabytes are hours
// of sound, which a converter that makes the whole sound at once holds in memory. The decoder
// gives at most LongestSeconds of any of them, and refuses rates it cannot resample. Made
// here, since the large ones do not belong in the tree.
struct Crafted {
    const char* what;
    std::function<std::string()> bytes;
    std::optional<double> seconds; // what is given; none: refused
};

void PrintTo(const Crafted& c, std::ostream* os) {
    *os << c.what;
}

class CueDecoderCrafted : public testing::TestWithParam<Crafted> {};

TEST_P(CueDecoderCrafted, GivesNoMoreThanTheLongestCueAtItsLevel) {
    const Crafted& c = GetParam();
    auto decoder = CueDecoder::Open(c.bytes());
    if (!c.seconds) {
        EXPECT_EQ(decoder, nullptr);
        return;
    }
    ASSERT_NE(decoder, nullptr);
    // Read in the service's pieces, counting rather than keeping all but the middle.
    std::vector<int16_t> piece(2 * 8192);
    std::size_t frames = 0;
    std::optional<int16_t> middle;
    const auto middleFrame = static_cast<std::size_t>(*c.seconds * CueDecoder::Rate / 2);
    while (const std::size_t got = decoder->read(piece.data(), 8192)) {
        if (frames <= middleFrame && middleFrame < frames + got) {
            middle = piece[2 * (middleFrame - frames)];
        }
        frames += got;
        ASSERT_LE(frames, CueDecoder::LongestFrames);
    }
    EXPECT_NEAR(static_cast<double>(frames), *c.seconds * CueDecoder::Rate, 200);
    ASSERT_TRUE(middle);
    EXPECT_NEAR(*middle, testwav::CraftedLevel, 400);
    int16_t after[2];
    EXPECT_EQ(decoder->read(after, 1), 0u) << "more after the end";
}

constexpr double Longest = CueDecoder::LongestSeconds;

INSTANTIATE_TEST_SUITE_P(
    Files, CueDecoderCrafted,
    testing::Values(
        Crafted{"8-bit mono at 1 kHz, 16 MB: four and a half hours",
                [] { return testwav::CraftedWav(1000, 8, 1, 16'000'000); }, Longest},
        Crafted{"8-bit mono at 200 Hz, 2.4 MB: three hours",
                [] { return testwav::CraftedWav(200, 8, 1, 2'400'000); }, Longest},
        Crafted{"16-bit stereo at 48 kHz, 16 MB: 83 s",
                [] { return testwav::CraftedWav(48000, 16, 2, 16'000'000); }, Longest},
        Crafted{"8-bit mono at 8 kHz, just under the longest",
                [] { return testwav::CraftedWav(8000, 8, 1, 8000 * 29); }, 29.0},
        Crafted{"a header that claims 4 GB over 1 s of sound",
                [] { return testwav::CraftedWav(8000, 8, 1, 8000, 0xFFFFFF00u); }, 1.0},
        Crafted{"16-bit mono at 22 050 Hz, 2 s claimed, 1 s there and cut inside a sample",
                [] { return testwav::CraftedWav(22050, 16, 1, 2 * 44100).substr(0, 44 + 44101); },
                1.0},
        Crafted{"IMA ADPCM mono at 8 kHz, 40 s",
                [] { return Written(SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 8000, 1, 0.5, 40000); },
                Longest},
        Crafted{"8-bit mono at 100 Hz, below what the resampler reaches",
                [] { return testwav::CraftedWav(100, 8, 1, 2'400'000); }, std::nullopt},
        Crafted{"8-bit mono at 12 MHz, above any sound card",
                [] { return testwav::CraftedWav(12'000'000, 8, 1, 16'000'000); }, std::nullopt},
        Crafted{"a rate of 0", [] { return testwav::CraftedWav(0, 8, 1, 8000); }, std::nullopt}));

} // namespace
