// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Where the parts of a Windows bitmap file lie, read from its headers, and whether the file
// holds them all. Checked before a bitmap is decoded, so that a file cut short is reported as
// such instead of leaving the missing rows to whatever memory held.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

struct BitmapLayout {
    enum class Verdict {
        Complete, // headers, colour table and (uncompressed) pixel rows are all there
        Short,    // the file ends inside its headers, its colour table or its pixel rows
        Invalid,  // not a Windows bitmap, or one no reader here decodes
        TooLarge, // a complete bitmap, but its decoded picture would exceed the bound
    };
    enum class Compression { None, Rle8, Rle4, BitFields };

    Verdict verdict = Verdict::Invalid;
    uint32_t headerSize = 0; // 12 for the core header, 40, 64, 108 or 124 for the others
    int32_t width = 0;
    int32_t height = 0; // rows, always positive
    bool topDown = false;
    int bitsPerPixel = 0;
    Compression compression = Compression::None;
    int32_t dotsPerMeterX = 0;
    int32_t dotsPerMeterY = 0;
    uint64_t colourTableAt = 0;
    int colours = 0;         // entries of the colour table; 0 for 16, 24 and 32 bits per pixel
    int colourEntrySize = 0; // 3 bytes after a core header, 4 after the others
    uint64_t pixelsAt = 0;   // where the pixel rows or the run-length stream begin
    uint64_t pixelBytes = 0; // the rows' size; for a run-length stream, what is left of the file
};

// Reads the layout of the file's bytes. The bound is on the decoded picture as it is drawn, four
// bytes a pixel, whatever the file's depth or compression: a picture over it is TooLarge when
// the file holds it (a run-length stream is taken to), and Invalid when it does not, as a
// header that only claims a huge size is no picture.
BitmapLayout ReadBitmapLayout(std::string_view file, uint64_t maxDecodedBytes);

// The decoded size the bound is applied to: width × height × 4 bytes.
uint64_t DrawnBytes(int32_t width, int32_t height);

} // namespace platform
