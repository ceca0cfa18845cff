// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/picture/bitmap_layout.h"

#include <cstdlib>

namespace platform {

namespace {

constexpr uint64_t FileHeaderSize = 14;

// Assembles four little-endian bytes from the highest down: 36 00 00 00 in hex gives 54. The
// caller must have checked that all four lie inside the file.
uint32_t U32(std::string_view b, uint64_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) {
        v = (v << 8) | static_cast<uint8_t>(b[at + static_cast<uint64_t>(i)]);
    }
    return v;
}

uint16_t U16(std::string_view b, uint64_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) |
                                 (static_cast<uint8_t>(b[at + 1]) << 8));
}

int32_t I32(std::string_view b, uint64_t at) {
    return static_cast<int32_t>(U32(b, at));
}

bool KnownHeaderSize(uint32_t size) {
    return size == 12 || size == 40 || size == 64 || size == 108 || size == 124;
}

bool FitsItsCompression(int bits, BitmapLayout::Compression c) {
    using C = BitmapLayout::Compression;
    switch (c) {
    case C::None:
        return true;
    case C::Rle8:
        return bits == 8;
    case C::Rle4:
        return bits == 4;
    case C::BitFields:
        return bits == 16 || bits == 32;
    }
    return false;
}

// Checks the headers in file order, each length test coming before the reads that depend on it. A
// return that sets no verdict keeps the one a new BitmapLayout starts with; fields filled up to
// then stay filled.
BitmapLayout ReadLayout(std::string_view file) {
    using V = BitmapLayout::Verdict;
    BitmapLayout l;
    const uint64_t size = file.size();
    // The file header and the size field of the header after it.
    if (size < FileHeaderSize + 4) {
        l.verdict = V::Short;
        return l;
    }
    if (file.substr(0, 2) != "BM") {
        return l;
    }
    l.headerSize = U32(file, FileHeaderSize);
    if (!KnownHeaderSize(l.headerSize)) {
        return l;
    }
    const uint64_t headerEnd = FileHeaderSize + l.headerSize;
    if (size < headerEnd) {
        l.verdict = V::Short;
        return l;
    }

    const bool core = l.headerSize == 12;
    int64_t coloursUsed = 0;
    int planes = 0;
    uint32_t compression = 0;
    int64_t height = 0;
    if (core) {
        // The short header has 16-bit sizes, taken as signed here, so FFFF in hex reads as -1 and
        // is refused as a width.
        l.width = static_cast<int16_t>(U16(file, 18));
        height = static_cast<int16_t>(U16(file, 20));
        planes = U16(file, 22);
        l.bitsPerPixel = U16(file, 24);
    } else {
        l.width = I32(file, 18);
        height = I32(file, 22);
        planes = U16(file, 26);
        l.bitsPerPixel = U16(file, 28);
        compression = U32(file, 30);
        l.dotsPerMeterX = I32(file, 38);
        l.dotsPerMeterY = I32(file, 42);
        coloursUsed = I32(file, 46);
    }
    const int bits = l.bitsPerPixel;
    // Compression is bounded here, before the cast to the enum below.
    if (!(bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32) ||
        planes != 1 || compression > 3) {
        return l;
    }
    l.compression = static_cast<BitmapLayout::Compression>(compression);
    if (!FitsItsCompression(bits, l.compression)) {
        return l;
    }
    l.topDown = height < 0;
    // The absolute value is taken in 64 bits, so a height of -2147483648 becomes 2147483648 and
    // fails the INT32_MAX test instead of overflowing.
    const uint64_t rows = static_cast<uint64_t>(std::llabs(height));
    // Both factors are below 2^31 when multiplied, so the product fits. The limit of 268435456
    // pixels also keeps the later byte counts small.
    if (l.width <= 0 || rows == 0 || rows > INT32_MAX ||
        static_cast<uint64_t>(l.width) * rows > uint64_t{16384} * 16384) {
        return l;
    }
    l.height = static_cast<int32_t>(rows);

    if (bits <= 8) {
        // A count of zero means the full palette, for example 16 colours at 4 bits. A count above
        // what the depth can index is still accepted up to 256, as it only lengthens the table.
        const int64_t n = coloursUsed != 0 ? coloursUsed : int64_t{1} << bits;
        if (n < 1 || n > 256) {
            return l;
        }
        l.colours = static_cast<int>(n);
    }
    l.colourEntrySize = core ? 3 : 4;
    // Headers before the fourth version keep the three colour masks after themselves.
    const bool separateMasks =
        l.compression == BitmapLayout::Compression::BitFields && l.headerSize < 108;
    // With a 40-byte header and bit fields the table position is 14 + 40 + 12 = 66; without them
    // it is 54.
    l.colourTableAt = headerEnd + (separateMasks ? 12 : 0);
    const uint64_t tableEnd = l.colourTableAt + static_cast<uint64_t>(l.colours) *
                                                    static_cast<uint64_t>(l.colourEntrySize);
    // The pixels start where the file header says, but never inside the colour table.
    const int32_t offset = I32(file, 10);
    // With 256 four-byte entries after a 40-byte header the table ends at 54 + 1024 = 1078, so a
    // stated offset of 54, zero or a negative one all give 1078.
    l.pixelsAt = offset > 0 && static_cast<uint64_t>(offset) > tableEnd
                     ? static_cast<uint64_t>(offset)
                     : tableEnd;

    const bool runLength = l.compression == BitmapLayout::Compression::Rle8 ||
                           l.compression == BitmapLayout::Compression::Rle4;
    // Run-length data has no size that follows from the dimensions, so it takes the rest of the
    // file and needs at least one byte.
    if (runLength) {
        if (size <= l.pixelsAt) {
            l.verdict = V::Short;
            return l;
        }
        l.pixelBytes = size - l.pixelsAt;
    } else {
        // Rows are padded to whole 32-bit units: 5 pixels at 24 bits are 120 bits, which round up
        // to 4 units or 16 bytes.
        const uint64_t stride =
            ((static_cast<uint64_t>(l.width) * static_cast<uint64_t>(bits) + 31) / 32) * 4;
        l.pixelBytes = stride * rows;
        if (size < l.pixelsAt + l.pixelBytes) {
            l.verdict = V::Short;
            return l;
        }
    }
    l.verdict = V::Complete;
    return l;
}

} // namespace

// Counts four bytes per pixel whatever the file's own depth, so 100 by 50 gives 20000. Negative
// sizes must not be passed, as the casts would make them huge.
uint64_t DrawnBytes(int32_t width, int32_t height) {
    return static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4;
}

BitmapLayout ReadBitmapLayout(std::string_view file, uint64_t maxDecodedBytes) {
    BitmapLayout l = ReadLayout(file);
    // Height is stored only after the dimensions have passed their checks. Exactly the maximum is
    // still accepted; beyond it a complete file becomes TooLarge, while a short one becomes
    // Invalid, so Short is reported only for pictures within the limit or whose size was not
    // reached.
    if (l.verdict != BitmapLayout::Verdict::Invalid && l.height > 0 &&
        DrawnBytes(l.width, l.height) > maxDecodedBytes) {
        l.verdict = l.verdict == BitmapLayout::Verdict::Complete ? BitmapLayout::Verdict::TooLarge
                                                                 : BitmapLayout::Verdict::Invalid;
    }
    return l;
}

} // namespace platform
