// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Small sound files for the tests: a constant level is easy to recognise in the mixer's
// output, and a known length tells whether a sound played whole, once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace testwav {

constexpr int Rate = 48000;
constexpr int Channels = 2;

// Samples (not frames) a sound of that many milliseconds has at Rate and Channels.
constexpr long SamplesIn(int ms) {
    return static_cast<long>(Rate) * Channels * ms / 1000;
}

// A 16-bit PCM stereo WAV at Rate whose every sample is level.
std::string LevelWav(int16_t level, int ms);
void WriteLevel(const std::filesystem::path& path, int16_t level, int ms);

// Byte offsets in a LevelWav, for making broken ones.
constexpr std::size_t EncodingAt = 20;
constexpr std::size_t ChannelsAt = 22;

void WriteBytes(const std::filesystem::path& path, std::string_view bytes);

// A PCM WAV of any rate, 8-bit (unsigned) or 16-bit, whose every sample is half of full scale,
// CraftedLevel once decoded; claimedBytes is what its header says the data holds, if not the
// truth. For the files that must not hold the window: low rates, many bytes, lying headers.
constexpr int16_t CraftedLevel = 16384;
std::string CraftedWav(uint32_t rate, int bits, int channels, std::size_t dataBytes,
                       std::optional<uint32_t> claimedBytes = std::nullopt);

} // namespace testwav
