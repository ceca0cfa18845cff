// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/picture/bitmap_rle.h"

#include <algorithm>

namespace platform {

std::optional<std::vector<uint8_t>> ExpandRunLength(std::string_view stream, int32_t width,
                                                    int32_t height, bool fourBits, bool topDown) {
    const int64_t w = width;
    const int64_t h = height;
    std::vector<uint8_t> pixels(static_cast<size_t>(w * h), 0);
    int64_t x = 0;
    int64_t y = 0; // in the stream's order: the bottom row first, unless the file is top-down
    auto put = [&](uint8_t index) {
        if (x < w && y < h) {
            const int64_t row = topDown ? y : h - 1 - y;
            pixels[static_cast<size_t>(row * w + x)] = index;
        }
        ++x;
    };
    // How many of the next pixels still fall in the row: those past its end are dropped
    // without a step each, so a stream of long runs off the picture costs no more than its size.
    auto inRow = [&](int count) { return static_cast<int>(std::clamp<int64_t>(w - x, 0, count)); };
    auto byte = [&](size_t at) { return static_cast<uint8_t>(stream[at]); };
    // The i-th pixel of a run or a literal that starts with byte b.
    auto nibble = [](uint8_t b, int i) {
        return static_cast<uint8_t>(i % 2 == 0 ? b >> 4 : b & 15);
    };

    size_t pos = 0;
    while (y < h) {
        if (pos + 2 > stream.size()) {
            return std::nullopt;
        }
        const uint8_t count = byte(pos);
        const uint8_t code = byte(pos + 1);
        pos += 2;
        if (count > 0) {
            const int n = inRow(count);
            for (int i = 0; i < n; ++i) {
                put(fourBits ? nibble(code, i) : code);
            }
            x += count - n;
            continue;
        }
        switch (code) {
        case 0: // end of line
            x = 0;
            ++y;
            break;
        case 1: // end of picture
            return pixels;
        case 2: // jump right and up
            if (pos + 2 > stream.size()) {
                return std::nullopt;
            }
            x += byte(pos);
            y += byte(pos + 1);
            pos += 2;
            break;
        default: { // literal pixels, padded to an even number of bytes
            size_t bytes = fourBits ? (code + 1u) / 2u : code;
            bytes += bytes % 2;
            if (pos + bytes > stream.size()) {
                return std::nullopt;
            }
            const int n = inRow(code);
            for (int i = 0; i < n; ++i) {
                put(fourBits ? nibble(byte(pos + static_cast<size_t>(i / 2)), i)
                             : byte(pos + static_cast<size_t>(i)));
            }
            x += code - n;
            pos += bytes;
            break;
        }
        }
    }
    return pixels;
}

} // namespace platform
