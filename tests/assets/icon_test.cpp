// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The program's icon: the ICO's layout, and the PNG renditions.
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

// --- the icon ----------------------------------------------------------------------------

TEST(Icon, IcoHoldsOne32PixelSixteenColourImageWithItsMask) {
    const Bytes b = ReadFile(Assets / "form/krimpo.ico");
    // The directory header of 6 bytes and one entry of 16, the least that the fixed offsets below
    // read.
    ASSERT_GE(b.size(), 22u);
    EXPECT_EQ(U16(b, 0), 0u);
    EXPECT_EQ(U16(b, 2), 1u); // icon, not cursor
    ASSERT_EQ(U16(b, 4), 1u); // one image
    EXPECT_EQ(U8(b, 6), 32u);
    EXPECT_EQ(U8(b, 7), 32u);
    EXPECT_EQ(U8(b, 8), 16u);
    EXPECT_EQ(U16(b, 12), 4u);
    const uint32_t size = U32(b, 14), offset = U32(b, 18);
    // The image must reach exactly to the end of the file, with nothing after it.
    EXPECT_EQ(offset + size, b.size());
    // The image: a BITMAPINFOHEADER of twice the height, 16 palette entries, the colour
    // bits, then the 1-bit AND mask (rows padded to 4 bytes).
    EXPECT_EQ(U32(b, offset), 40u);
    EXPECT_EQ(I32(b, offset + 4), 32);
    EXPECT_EQ(I32(b, offset + 8), 64);
    EXPECT_EQ(U16(b, offset + 14), 4u);
    EXPECT_EQ(U32(b, offset + 16), 0u);
    // The colour bits follow 40 header and 64 palette bytes. A row of 32 four-bit pixels takes 16
    // bytes, so the mask starts 512 bytes later; its rows take 4 bytes each, 128 in all.
    const size_t xorAt = offset + 40 + 16 * 4, andAt = xorAt + 32 * 16;
    ASSERT_EQ(andAt + 32 * 4, b.size());
    auto transparent = [&](int x, int y) {
        // Rows are stored bottom-up, so y = 0 is the last one. The leftmost pixel is the highest
        // bit: x = 10 lies in byte 1, shifted by 7 - 2 = 5.
        const size_t row = andAt + static_cast<size_t>(31 - y) * 4;
        return (U8(b, row + static_cast<size_t>(x) / 8) >> (7 - x % 8)) & 1;
    };
    auto colourIndex = [&](int x, int y) {
        const size_t row = xorAt + static_cast<size_t>(31 - y) * 16;
        // Two pixels share a byte, the even one in the upper half: x = 5 is the lower half of byte
        // 2.
        return (U8(b, row + static_cast<size_t>(x) / 2) >> ((x % 2) ? 0 : 4)) & 0xF;
    };
    int opaque = 0, litUnderMask = 0;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            if (transparent(x, y)) {
                // Masked pixels must be black, or Windows would XOR them onto the desktop.
                litUnderMask += colourIndex(x, y) != 0;
            } else {
                ++opaque;
            }
        }
    }
    // The count of lit pixels takes index 0 for black, which holds only if this entry is black.
    EXPECT_EQ(U32(b, offset + 40), 0u) << "palette entry 0 must be black";
    EXPECT_EQ(litUnderMask, 0);
    EXPECT_TRUE(transparent(0, 0));
    EXPECT_TRUE(transparent(31, 31));
    // Between a quarter and three quarters of the 1024 pixels, so an empty or inverted mask fails.
    EXPECT_GT(opaque, 32 * 32 / 4);
    EXPECT_LT(opaque, 32 * 32 * 3 / 4);

    const QImage image(QString::fromStdString((Assets / "form/krimpo.ico").string()));
    ASSERT_FALSE(image.isNull()) << "Qt cannot read the icon";
    EXPECT_EQ(image.size(), QSize(32, 32));
    int maskDisagrees = 0;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            // Qt's alpha must be 0 exactly where the mask bit is set, which also checks the row
            // and bit order used above.
            maskDisagrees +=
                (qAlpha(image.pixel(x, y)) == 0) != static_cast<bool>(transparent(x, y));
        }
    }
    EXPECT_EQ(maskDisagrees, 0);
}

TEST(Icon, PngRenditionsAreSquareWithTransparentBackground) {
    for (int size : {48, 64, 128, 256}) {
        const QString path = QString::fromStdString(
            (Assets / ("form/krimpo-" + std::to_string(size) + ".png")).string());
        const QImage image(path);
        ASSERT_FALSE(image.isNull()) << size;
        EXPECT_EQ(image.size(), QSize(size, size));
        EXPECT_TRUE(image.hasAlphaChannel()) << size;
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << size;
        EXPECT_EQ(qAlpha(image.pixel(size - 1, size - 1)), 0) << size;
        int opaque = 0;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                // Only full opacity counts; softened edge pixels are left out.
                opaque += qAlpha(image.pixel(x, y)) == 255;
            }
        }
        // More than a fifth must be covered: at size 48, 2304 / 5 gives 460, so at least 461
        // pixels.
        EXPECT_GT(opaque, size * size / 5) << size;
    }
    // The window's copy of the scalable icon is the source itself.
    const Bytes svg = ReadFile(Assets / "form/krimpo.svg");
    // Compared byte by byte, so an edit to either file must be copied to the other.
    EXPECT_EQ(svg, ReadFile(Assets / "src/krimpo.svg"));
    EXPECT_NE(std::string(svg.begin(), svg.end()).find("<svg"), std::string::npos);
}

} // namespace
