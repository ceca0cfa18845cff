// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The cue sounds: their format, length and level.
#include "assets/media_files.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace media;
namespace fs = std::filesystem;

// --- the sounds --------------------------------------------------------------------------

struct Wav {
    uint32_t format = 0, channels = 0, rate = 0, byteRate = 0, blockAlign = 0, bits = 0;
    std::vector<int16_t> samples; // interleaved
    double Seconds() const {
        // The vector counts the samples of both channels, so it is divided by the channels first:
        // 44100 stereo samples at 22050 Hz last 1 s. A header without channels or rate gives 0
        // instead of a division by zero.
        return channels && rate ? static_cast<double>(samples.size()) / channels / rate : 0.0;
    }
};

// Walks the RIFF chunks and reports trouble through `error`, which stays untouched on success.
// After a failure the result holds only what was read up to then.
Wav ParseWav(const Bytes& b, std::string& error) {
    Wav w;
    if (Tag(b, 0, 4) != "RIFF" || Tag(b, 8, 4) != "WAVE") {
        error = "not RIFF/WAVE";
        return w;
    }
    // The RIFF size leaves out its own tag and size field, so a file of 1044 bytes must state
    // 1036.
    if (U32(b, 4) + 8 != b.size()) {
        error = "RIFF size does not match the file";
        return w;
    }
    bool haveFmt = false, haveData = false;
    // The first chunk follows the 12 bytes of RIFF tag, size and WAVE tag. Chunks with other ids
    // are stepped over, and a rest shorter than a chunk header ends the walk.
    for (size_t at = 12; at + 8 <= b.size();) {
        const std::string id = Tag(b, at, 4);
        const uint32_t size = U32(b, at + 4);
        const size_t body = at + 8;
        if (id == "fmt ") {
            w.format = U16(b, body);
            w.channels = U16(b, body + 2);
            w.rate = U32(b, body + 4);
            w.byteRate = U32(b, body + 8);
            w.blockAlign = U16(b, body + 12);
            w.bits = U16(b, body + 14);
            haveFmt = true;
        } else if (id == "data") {
            // Checked before any sample is read, as the loop below takes two bytes at a time and
            // relies on an even size inside the file.
            if (size % 2 != 0 || body + size > b.size()) {
                error = "bad data chunk";
                return w;
            }
            for (size_t i = 0; i < size; i += 2) {
                w.samples.push_back(I16(b, body + i));
            }
            haveData = true;
        }
        // Chunks start at even offsets, and the pad byte is not part of the stated size: a body of
        // 5 bytes at 20 puts the next chunk at 26.
        at = body + size + (size & 1);
    }
    if (!haveFmt || !haveData) {
        error = "fmt or data chunk missing";
    }
    return w;
}

// RMS over the 10 ms frames within 30 dB of the loudest, so a long tail does not count.
double GatedRmsDb(const Wav& w) {
    // Counted in interleaved samples: 44100 Hz stereo gives 441 * 2 = 882. A header without rate
    // or channels gives 0, which the loop condition must catch because `start` would never
    // advance.
    const size_t frame = w.rate / 100 * w.channels;
    std::vector<double> rms;
    for (size_t start = 0; frame && start + frame <= w.samples.size(); start += frame) {
        double sum = 0;
        for (size_t i = start; i < start + frame; ++i) {
            sum += static_cast<double>(w.samples[i]) * w.samples[i];
        }
        rms.push_back(std::sqrt(sum / static_cast<double>(frame)) / 32768.0);
    }
    if (rms.empty()) {
        return -200.0;
    }
    const double loudest = *std::max_element(rms.begin(), rms.end());
    double sum = 0;
    int n = 0;
    for (double r : rms) {
        // -30 dB is a factor of about 0.032 in amplitude, so with a loudest frame of 0.2 the
        // frames above about 0.0063 count.
        if (r > loudest * std::pow(10.0, -30.0 / 20.0)) {
            sum += r * r;
            ++n;
        }
    }
    // The mean is taken over the squares, that is over power, before going back to amplitude; an
    // amplitude of 0.1 reads -20 dB.
    return 20.0 * std::log10(std::sqrt(sum / n));
}

struct ExpectedSound {
    std::string name;
    double minSeconds, maxSeconds;
};

// Each name is both the file's stem and the suffix of its test, so it must be unique and made of
// letters, digits or underscores. Both bounds are inclusive.
const std::vector<ExpectedSound> Sounds = {
    {"hotclik", 0.05, 0.12}, {"next", 0.10, 0.20}, {"saloon", 1.5, 3.0}, {"error", 0.3, 0.6},
    {"hiscore", 4.5, 5.5},   {"boo", 1.5, 2.5},    {"laser", 0.2, 0.5},  {"exit", 1.7, 2.3},
};

Wav LoadWav(const std::string& name) {
    std::string error;
    Wav w = ParseWav(ReadFile(Assets / "data" / (name + ".wav")), error);
    EXPECT_TRUE(error.empty()) << name << ": " << error;
    return w;
}

void PrintTo(const ExpectedSound& want, std::ostream* os) {
    *os << want.name;
}

class SoundTest : public ::testing::TestWithParam<ExpectedSound> {};

TEST_P(SoundTest, IsShort16BitPcmWithoutClippingOrClicks) {
    const ExpectedSound& want = GetParam();
    const Wav w = LoadWav(want.name);
    EXPECT_EQ(w.format, 1u) << "PCM";
    EXPECT_EQ(w.bits, 16u);
    EXPECT_TRUE(w.channels == 1 || w.channels == 2);
    EXPECT_TRUE(w.rate == 22050 || w.rate == 44100) << w.rate;
    EXPECT_EQ(w.blockAlign, w.channels * 2);
    EXPECT_EQ(w.byteRate, w.rate * w.blockAlign);
    // Ends the test here, since front() and back() below are undefined on an empty vector.
    ASSERT_FALSE(w.samples.empty());
    EXPECT_EQ(w.samples.size() % std::max(1u, w.channels), 0u);
    EXPECT_GE(w.Seconds(), want.minSeconds);
    EXPECT_LE(w.Seconds(), want.maxSeconds);
    int peak = 0;
    for (int16_t s : w.samples) {
        // Widened to int because the magnitude of -32768 does not fit in 16 bits.
        peak = std::max(peak, std::abs(static_cast<int>(s)));
    }
    // -1 dB is a factor of about 0.891, which puts the limit at 29204.
    EXPECT_LE(peak, static_cast<int>(32768 * std::pow(10.0, -1.0 / 20.0))) << "above -1 dBFS";
    EXPECT_GE(peak, 3277) << "nearly silent";
    // A sound that starts or stops far from zero clicks.
    EXPECT_LE(std::abs(static_cast<int>(w.samples.front())), 328);
    // 328 is about 1% of full scale. In a stereo file the first sample belongs to the first
    // channel and the last one to the second.
    EXPECT_LE(std::abs(static_cast<int>(w.samples.back())), 328);
}

INSTANTIATE_TEST_SUITE_P(Media, SoundTest, ::testing::ValuesIn(Sounds),
                         [](const ::testing::TestParamInfo<ExpectedSound>& info) {
                             return info.param.name;
                         });

TEST(Sounds, AllCuesAreEquallyLoud) {
    std::map<std::string, double> level;
    for (const ExpectedSound& want : Sounds) {
        level[want.name] = GatedRmsDb(LoadWav(want.name));
    }
    for (const auto& [name, db] : level) {
        for (const auto& [other, otherDb] : level) {
            // Comparing every pair bounds the spread between the loudest and the quietest cue,
            // with no reference level to maintain.
            EXPECT_LE(std::abs(db - otherDb), 4.0)
                << name << " " << db << " dB, " << other << " " << otherDb << " dB";
        }
    }
}

} // namespace
