// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "test_wav.h"

#include <fstream>
#include <stdexcept>

namespace testwav {

namespace {

// Appends the low bytes of value, least significant first, as RIFF wants its numbers: 48000
// (0xBB80) in 4 bytes becomes 80 BB 00 00. Higher bytes that do not fit are dropped without
// notice, so bytes must suit the value.
void PutLe(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

} // namespace

std::string LevelWav(int16_t level, int ms) {
    const auto samples = static_cast<uint32_t>(SamplesIn(ms));
    // SamplesIn already counts both channels, so two bytes each is the whole size: 100 ms gives
    // 9600 samples and 19200 bytes.
    const uint32_t dataBytes = samples * 2;
    std::string out = "RIFF";
    // The RIFF size leaves out its own 8 bytes: the 44-byte header counts as 36.
    PutLe(out, 36 + dataBytes, 4);
    out += "WAVEfmt ";
    PutLe(out, 16, 4);
    PutLe(out, 1, 2); // PCM
    PutLe(out, Channels, 2);
    PutLe(out, Rate, 4);
    PutLe(out, Rate * Channels * 2, 4);
    PutLe(out, Channels * 2, 2);
    PutLe(out, 16, 2);
    out += "data";
    PutLe(out, dataBytes, 4);
    for (uint32_t i = 0; i < samples; ++i) {
        PutLe(out, static_cast<uint16_t>(level), 2);
    }
    return out;
}

std::string CraftedWav(uint32_t rate, int bits, int channels, std::size_t dataBytes,
                       std::optional<uint32_t> claimedBytes) {
    const auto blockAlign = static_cast<uint32_t>(channels * bits / 8);
    // A claimed size changes both size fields of the header, while the bytes appended below still
    // follow dataBytes.
    const auto dataSize = claimedBytes.value_or(static_cast<uint32_t>(dataBytes));
    std::string out = "RIFF";
    PutLe(out, 36 + dataSize, 4);
    out += "WAVEfmt ";
    PutLe(out, 16, 4);
    PutLe(out, 1, 2); // PCM
    PutLe(out, static_cast<uint32_t>(channels), 2);
    PutLe(out, rate, 4);
    PutLe(out, rate * blockAlign, 4);
    PutLe(out, blockAlign, 2);
    PutLe(out, static_cast<uint32_t>(bits), 2);
    out += "data";
    PutLe(out, dataSize, 4);
    if (bits == 8) {
        // 0xC0 is 192, 64 steps above silence; scaled by 256 to 16 bits that is 16384,
        // CraftedLevel.
        out.append(dataBytes, '\xc0'); // unsigned: 0x80 is silence
    } else {
        // An odd dataBytes loses its last byte: 5 writes two samples, 4 bytes.
        for (std::size_t i = 0; i + 1 < dataBytes; i += 2) {
            PutLe(out, static_cast<uint16_t>(CraftedLevel), 2);
        }
    }
    return out;
}

void WriteLevel(const std::filesystem::path& path, int16_t level, int ms) {
    WriteBytes(path, LevelWav(level, ms));
}

void WriteBytes(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream failed too, so this check reports both.
    if (!file) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

} // namespace testwav
