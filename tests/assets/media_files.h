// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// What the media tests share: the assets' folder, little-endian fields, and the bitmaps decoded
// from their headers (independently of Qt's reader, which the tests cross-check).
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace media {

namespace fs = std::filesystem;

// The build has to define KRIMPO_ASSETS_DIR as a string. Being inline, the path is one object
// shared by the sources that include this header.
inline const fs::path Assets{KRIMPO_ASSETS_DIR};

using Bytes = std::vector<uint8_t>;

// A file that cannot be opened yields an empty vector, not an error, so the failure shows up
// later, when a field read throws.
inline Bytes ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Little-endian fields; vector::at throws on a truncated file, which fails the test.
inline uint32_t U8(const Bytes& b, size_t at) {
    return b.at(at);
}
// The low byte comes first: 0x34 0x12 gives 0x34 | 0x1200 = 0x1234.
inline uint32_t U16(const Bytes& b, size_t at) {
    return b.at(at) | (b.at(at + 1) << 8);
}
inline uint32_t U32(const Bytes& b, size_t at) {
    return U16(b, at) | (U16(b, at + 2) << 16);
}
// Reinterprets the same 32 bits as signed, so FF FF FF FF reads as -1. A bitmap's height needs
// this, as its sign tells the row order.
inline int32_t I32(const Bytes& b, size_t at) {
    return static_cast<int32_t>(U32(b, at));
}
inline int16_t I16(const Bytes& b, size_t at) {
    return static_cast<int16_t>(U16(b, at));
}
inline std::string Tag(const Bytes& b, size_t at, size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s += static_cast<char>(b.at(at + i));
    }
    return s;
}

struct Rgb {
    int r = 0, g = 0, b = 0;
    // The defaulted comparison also supplies == and !=, so colours match only when all three
    // channels are equal.
    auto operator<=>(const Rgb&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Rgb& c) {
    return os << "(" << c.r << "," << c.g << "," << c.b << ")";
}

constexpr Rgb Yellow{255, 255, 0};
constexpr Rgb Olive{128, 128, 0};
constexpr Rgb DarkOlive{132, 132, 0};
constexpr Rgb FaintShadow{247, 247, 0};

inline bool IsGrey(Rgb c) {
    return c.r == c.g && c.g == c.b;
}

struct Bitmap {
    // headers
    std::string type;
    uint32_t fileSize = 0, offBits = 0, infoSize = 0, compression = 0, clrUsed = 0;
    int32_t width = 0, height = 0;
    uint32_t planes = 0, bitCount = 0;
    std::vector<Rgb> palette;
    // pixels, top row first
    std::vector<Rgb> pixels;

    // The bounds check covers the whole vector, not one row: x must stay below width, or the
    // result comes from a later row.
    Rgb At(int x, int y) const { return pixels.at(static_cast<size_t>(y * width + x)); }
};

inline Bitmap ParseBmp(const Bytes& b) {
    Bitmap bmp;
    bmp.type = Tag(b, 0, 2);
    bmp.fileSize = U32(b, 2);
    bmp.offBits = U32(b, 10);
    bmp.infoSize = U32(b, 14);
    bmp.width = I32(b, 18);
    bmp.height = I32(b, 22);
    bmp.planes = U16(b, 26);
    bmp.bitCount = U16(b, 28);
    bmp.compression = U32(b, 30);
    bmp.clrUsed = U32(b, 46);
    if (bmp.bitCount <= 8) {
        // A stored count of 0 stands for the full table: 1 << 4 = 16 entries at 4 bits, 256 at 8.
        const uint32_t entries = bmp.clrUsed ? bmp.clrUsed : (1u << bmp.bitCount);
        for (uint32_t i = 0; i < entries; ++i) {
            const size_t at = 14 + bmp.infoSize + 4 * i;
            // Entries take four bytes in the order blue, green, red, unused, hence the reversed
            // offsets.
            bmp.palette.push_back({static_cast<int>(U8(b, at + 2)), static_cast<int>(U8(b, at + 1)),
                                   static_cast<int>(U8(b, at))});
        }
    }
    if (bmp.width <= 0 || bmp.height <= 0 || bmp.compression != 0) {
        return bmp; // the header checks report it; there is nothing sensible to decode
    }
    // Rows are padded to 4 bytes: 86 pixels at 8 bits make 688 bits, (688 + 31) / 32 = 22 words,
    // 88 bytes.
    const size_t stride = ((static_cast<size_t>(bmp.width) * bmp.bitCount + 31) / 32) * 4;
    for (int y = 0; y < bmp.height; ++y) {
        // Bottom-up: the first stored row is the picture's last.
        const size_t row = bmp.offBits + static_cast<size_t>(bmp.height - 1 - y) * stride;
        for (int x = 0; x < bmp.width; ++x) {
            const auto ux = static_cast<size_t>(x);
            if (bmp.bitCount == 24) {
                const size_t at = row + 3 * ux;
                bmp.pixels.push_back({static_cast<int>(U8(b, at + 2)),
                                      static_cast<int>(U8(b, at + 1)),
                                      static_cast<int>(U8(b, at))});
            } else {
                uint32_t index = 0;
                if (bmp.bitCount == 8) {
                    index = U8(b, row + ux);
                } else if (bmp.bitCount == 4) {
                    // Two pixels share a byte, the left one in the high half: 0xA3 gives 0xA, then
                    // 3.
                    index = (U8(b, row + ux / 2) >> ((ux % 2) ? 0 : 4)) & 0xF;
                }
                bmp.pixels.push_back(bmp.palette.at(index));
            }
        }
    }
    return bmp;
}

inline Bitmap LoadBmp(const std::string& name) {
    return ParseBmp(ReadFile(Assets / name));
}

} // namespace media
