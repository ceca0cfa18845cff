// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The committed bitmaps against what the program relies on: exact sizes, bit depths and
// background colours, the dials' faces, the banner, the hostess and the buttons' two frames.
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

// --- every bitmap ------------------------------------------------------------------------

struct ExpectedBitmap {
    // Path below Assets, with its folder; the test's name is made from it as well.
    std::string file;
    int width, height, bitCount;
    Rgb background;
};

// Seventeen entries: seven named files and the ten digits. A bitmap added here goes through all
// the BitmapTest checks.
std::vector<ExpectedBitmap> AllBitmaps() {
    std::vector<ExpectedBitmap> expected = {
        {"form/plate.bmp", 86, 111, 8, Yellow},   {"form/hostess.bmp", 98, 249, 8, Yellow},
        {"form/banner.bmp", 253, 86, 8, Yellow},  {"form/bulb.bmp", 32, 16, 4, Olive},
        {"form/door.bmp", 36, 18, 24, DarkOlive}, {"form/help.bmp", 36, 18, 4, Olive},
        {"data/x.bmp", 86, 111, 8, Yellow},
    };
    for (int d = 0; d <= 9; ++d) {
        expected.push_back({"data/N" + std::to_string(d) + ".bmp", 86, 111, 8, Yellow});
    }
    return expected;
}

// GoogleTest finds this overload through the argument's type and prints the file name in its
// messages instead of the struct's raw bytes.
void PrintTo(const ExpectedBitmap& want, std::ostream* os) {
    *os << want.file;
}

class BitmapTest : public ::testing::TestWithParam<ExpectedBitmap> {};

TEST_P(BitmapTest, HeaderIsUncompressedBottomUpWithTheRightShape) {
    const ExpectedBitmap& want = GetParam();
    const Bytes bytes = ReadFile(Assets / want.file);
    // The file header takes 14 bytes and the info header 40, so a shorter file has no complete
    // headers to parse.
    ASSERT_GE(bytes.size(), 54u) << want.file;
    const Bitmap bmp = ParseBmp(bytes);
    EXPECT_EQ(bmp.type, "BM");
    EXPECT_EQ(bmp.fileSize, bytes.size());
    EXPECT_EQ(bmp.infoSize, 40u);
    EXPECT_EQ(bmp.width, want.width);
    EXPECT_EQ(bmp.height, want.height); // positive: bottom-up
    EXPECT_EQ(bmp.planes, 1u);
    EXPECT_EQ(bmp.bitCount, static_cast<uint32_t>(want.bitCount));
    EXPECT_EQ(bmp.compression, 0u); // BI_RGB
    // Rows are padded to whole groups of 32 bits. The door, 36 pixels of 24 bits, has 864 bits,
    // which makes 27 groups or 108 bytes; the plate's 86 bytes become 88.
    const size_t stride = ((static_cast<size_t>(want.width) * want.bitCount + 31) / 32) * 4;
    // The pixels follow the palette without a gap: 256 entries of 4 bytes put them at 14 + 40 +
    // 1024 = 1078. The plate's file must then have 1078 + 88 * 111 = 10846 bytes, with nothing
    // after the last row.
    EXPECT_EQ(bmp.offBits, 14 + 40 + 4 * bmp.palette.size());
    EXPECT_EQ(bytes.size(), bmp.offBits + stride * static_cast<size_t>(want.height));
    if (want.bitCount <= 8) {
        // The palette must be full, 256 entries for 8 bits and 16 for 4, even if the picture uses
        // fewer colours.
        EXPECT_EQ(bmp.palette.size(), size_t{1} << want.bitCount);
        EXPECT_NE(std::find(bmp.palette.begin(), bmp.palette.end(), want.background),
                  bmp.palette.end())
            << "the palette lacks the background colour " << want.background;
    } else {
        EXPECT_TRUE(bmp.palette.empty());
    }
}

// Checks the tests' own BMP reader against Qt's decoder. The later tests judge colours through
// that reader, so a disagreement here puts their results in doubt too.
TEST_P(BitmapTest, QtDecodesTheSamePixels) {
    const ExpectedBitmap& want = GetParam();
    const Bitmap bmp = LoadBmp(want.file);
    const QImage image(QString::fromStdString((Assets / want.file).string()));
    ASSERT_FALSE(image.isNull()) << want.file;
    ASSERT_EQ(image.width(), bmp.width);
    ASSERT_EQ(image.height(), bmp.height);
    ASSERT_EQ(bmp.pixels.size(), static_cast<size_t>(bmp.width * bmp.height));
    // Counted and reported once, since a wrong palette or row order would otherwise give thousands
    // of failures for one file.
    int mismatches = 0;
    for (int y = 0; y < bmp.height; ++y) {
        for (int x = 0; x < bmp.width; ++x) {
            const QRgb q = image.pixel(x, y);
            if (Rgb{qRed(q), qGreen(q), qBlue(q)} != bmp.At(x, y)) {
                ++mismatches;
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST_P(BitmapTest, CornersAreTheExactBackground) {
    const ExpectedBitmap& want = GetParam();
    const Bitmap bmp = LoadBmp(want.file);
    ASSERT_EQ(bmp.pixels.size(), static_cast<size_t>(want.width * want.height));
    // The buttons' pictures are strips of equal frames; each frame has its own corners.
    const int frame = want.background == Yellow ? want.width : want.height;
    // A yellow picture is one frame as wide as itself, so this runs once. The others have square
    // frames: the bulb, 32 by 16, is visited at 0 and 16, and its corners lie in columns 0, 15, 16
    // and 31.
    for (int left = 0; left < want.width; left += frame) {
        for (auto [x, y] :
             {std::pair{left, 0}, std::pair{left + frame - 1, 0}, std::pair{left, want.height - 1},
              std::pair{left + frame - 1, want.height - 1}}) {
            EXPECT_EQ(bmp.At(x, y), want.background) << want.file << " at " << x << "," << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Media, BitmapTest, ::testing::ValuesIn(AllBitmaps()),
                         [](const ::testing::TestParamInfo<ExpectedBitmap>& info) {
                             // GoogleTest takes only letters, digits and underscores in these
                             // names, so "form/plate.bmp" becomes "form_plate_bmp". Two files
                             // whose names differ only in punctuation would collide.
                             std::string name = info.param.file;
                             std::replace_if(
                                 name.begin(), name.end(),
                                 [](char c) {
                                     // The cast is needed because isalnum is undefined for a
                                     // negative char.
                                     return !std::isalnum(static_cast<unsigned char>(c));
                                 },
                                 '_');
                             return name;
                         });

// --- the dials ---------------------------------------------------------------------------

// Where a pixel's centre lies relative to the plate's oval: 1 on its edge.
double OvalRadius(int x, int y) {
    // The oval fills the 86 by 111 plate, so its centre is (43, 55.5) and its half axes have the
    // same lengths. The 0.5 moves from a pixel's corner to its centre. Pixel (85, 55) gives 42.5 /
    // 43, about 0.99 and just inside; the corner (0, 0) gives about 1.40.
    const double dx = (x + 0.5 - 43.0) / 43.0;
    const double dy = (y + 0.5 - 55.5) / 55.5;
    return std::sqrt(dx * dx + dy * dy);
}

// The same for the inner edge of the gold ring that frames the digit.
double RingRadius(int x, int y) {
    // Same centre, but half axes of 30.4 and 42.4 pixels. The ring is therefore not a scaled copy
    // of the outer oval, and the two radii can't be exchanged.
    const double dx = (x + 0.5 - 43.0) / 30.4;
    const double dy = (y + 0.5 - 55.5) / 42.4;
    return std::sqrt(dx * dx + dy * dy);
}

// Sum of the three channel differences, 0 for equal colours: (255, 0, 0) and (250, 10, 0) are 15
// apart.
int Distance(Rgb a, Rgb b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

bool IsGold(Rgb c) {
    // The gap between red and blue keeps pale and greyish tones out: (200, 150, 50) passes, while
    // (170, 110, 120) meets the three limits but fails with a gap of 50.
    return c.r >= 170 && c.g >= 110 && c.b <= 120 && c.r - c.b >= 90;
}

// The blank dial and the ten digits. The plate is left out here; a test below ties it to the digit
// six.
std::vector<std::string> DialFiles() {
    std::vector<std::string> files{"data/x.bmp"};
    for (int d = 0; d <= 9; ++d) {
        files.push_back("data/N" + std::to_string(d) + ".bmp");
    }
    return files;
}

TEST(Dial, YellowOutsideTheOvalAndNoYellowInside) {
    for (const std::string& file : DialFiles()) {
        const Bitmap bmp = LoadBmp(file);
        ASSERT_EQ(bmp.pixels.size(), 86u * 111u) << file;
        int strayOutside = 0, yellowishInside = 0;
        for (int y = 0; y < bmp.height; ++y) {
            for (int x = 0; x < bmp.width; ++x) {
                const double r = OvalRadius(x, y);
                // Pixels between 0.96 and 1.02 are left unjudged, since the oval's edge runs
                // through them. Outside that band the yellow must be exact; inside it, even a near
                // yellow counts as a fault.
                if (r >= 1.02 && bmp.At(x, y) != Yellow) {
                    ++strayOutside;
                }
                if (r <= 0.96 && Distance(bmp.At(x, y), Yellow) < 90) {
                    ++yellowishInside;
                }
            }
        }
        EXPECT_EQ(strayOutside, 0) << file;
        EXPECT_EQ(yellowishInside, 0) << file;
    }
}

TEST(Dial, EachDigitIsGoldOnTheFaceAndTheBlankDialHasNone) {
    const Bitmap blank = LoadBmp("data/x.bmp");
    std::vector<Bitmap> digits;
    for (int d = 0; d <= 9; ++d) {
        digits.push_back(LoadBmp("data/N" + std::to_string(d) + ".bmp"));
    }
    auto goldOnFace = [](const Bitmap& bmp) {
        int n = 0;
        for (int y = 0; y < bmp.height; ++y) {
            for (int x = 0; x < bmp.width; ++x) {
                // At 0.68 the half axes are about 29.2 and 37.7 pixels, inside the ring's 30.4 and
                // 42.4. The ring's own gold is thus not counted, and the blank dial can be held to
                // zero.
                n += OvalRadius(x, y) <= 0.68 && IsGold(bmp.At(x, y));
            }
        }
        return n;
    };
    EXPECT_EQ(goldOnFace(blank), 0);
    for (int d = 0; d <= 9; ++d) {
        const Bitmap& bmp = digits[static_cast<size_t>(d)];
        // Equal sizes are needed before the same coordinates and indices are used on both
        // pictures.
        ASSERT_EQ(bmp.pixels.size(), blank.pixels.size());
        EXPECT_GE(goldOnFace(bmp), 250) << "digit " << d;
        // The digit is all that differs from the blank dial, and it stays inside the ring.
        int changed = 0, changedOutsideRing = 0;
        for (int y = 0; y < bmp.height; ++y) {
            for (int x = 0; x < bmp.width; ++x) {
                if (bmp.At(x, y) != blank.At(x, y)) {
                    ++changed;
                    // The comparison adds 1 or 0; pixels inside the ring count as changed but not
                    // as outside.
                    changedOutsideRing += RingRadius(x, y) > 1.0;
                }
            }
        }
        EXPECT_GE(changed, 400) << "digit " << d;
        EXPECT_EQ(changedOutsideRing, 0) << "digit " << d;
        // No two digits look alike.
        for (int e = 0; e < d; ++e) {
            // Comparing with the lower digits alone takes each of the 45 pairs once. Both pictures
            // have already been found as large as the blank dial, so one index fits both.
            const Bitmap& other = digits[static_cast<size_t>(e)];
            int differ = 0;
            for (size_t i = 0; i < bmp.pixels.size(); ++i) {
                differ += bmp.pixels[i] != other.pixels[i];
            }
            EXPECT_GE(differ, 150) << "digits " << e << " and " << d;
        }
    }
}

TEST(Dial, TheWindowsPlateIsTheSixDial) {
    // A redrawn six must be copied to the plate as well, since the two must match pixel for pixel.
    EXPECT_EQ(LoadBmp("form/plate.bmp").pixels, LoadBmp("data/N6.bmp").pixels);
}

// --- banner and hostess --------------------------------------------------------------------

TEST(Banner, LettersEndBeforeTheCutOffColumns) {
    const Bitmap bmp = LoadBmp("form/banner.bmp");
    ASSERT_EQ(bmp.pixels.size(), 253u * 86u);
    int green = 0, greenCut = 0, otherCut = 0;
    for (int y = 0; y < bmp.height; ++y) {
        for (int x = 0; x < bmp.width; ++x) {
            const Rgb c = bmp.At(x, y);
            // Green must lead both red and blue by 40, so yellow, whose red is about as strong as
            // its green, isn't counted: (0, 160, 0) is green, (200, 200, 0) is not.
            const bool isGreen = c.g >= c.r + 40 && c.g >= c.b + 40;
            green += isGreen;
            // These are the last 12 of the 253 columns. Any colour but the two allowed ones counts
            // here, so a letter's blended edge is caught even where it isn't green enough.
            if (x >= 241) {
                greenCut += isGreen;
                otherCut += c != Yellow && c != FaintShadow;
            }
        }
    }
    EXPECT_GE(green, 3000) << "the letters are missing";
    EXPECT_EQ(greenCut, 0);
    EXPECT_EQ(otherCut, 0) << "only yellow and the faint shadow may be in x 241..252";
}

TEST(Hostess, StandsOnYellowWithRedShoesAndDrinks) {
    const Bitmap bmp = LoadBmp("form/hostess.bmp");
    ASSERT_EQ(bmp.pixels.size(), 98u * 249u);
    int border = 0, white = 0, red = 0, pink = 0;
    for (int y = 0; y < bmp.height; ++y) {
        for (int x = 0; x < bmp.width; ++x) {
            const Rgb c = bmp.At(x, y);
            // The right edge is left out on purpose of this count; the figure may reach it.
            if ((y == 0 || y == bmp.height - 1 || x == 0) && c != Yellow) {
                ++border;
            }
            white += c.r >= 235 && c.g >= 235 && c.b >= 235;
            red += c.r >= 150 && c.g <= 80 && c.b <= 90;
            // Pink needs strong blue and a green at least 40 below red. White fails the second
            // condition, and the red above, with blue at most 90, fails the first, so no pixel is
            // counted twice.
            pink += c.r >= 200 && c.b >= 120 && c.g <= c.r - 40;
        }
    }
    EXPECT_EQ(border, 0) << "the figure must not touch the top, bottom or left edge";
    EXPECT_GE(white, 800) << "white costume";
    EXPECT_GE(red, 40) << "red shoes and drinks";
    EXPECT_GE(pink, 20) << "pink bow tie";
}

// --- the buttons' pictures ---------------------------------------------------------------

struct ExpectedButton {
    std::string file;
    // Side of one square frame in pixels; the picture is two of them wide.
    int frame;
    Rgb background;
};

void PrintTo(const ExpectedButton& want, std::ostream* os) {
    *os << want.file;
}

class ButtonTest : public ::testing::TestWithParam<ExpectedButton> {};

TEST_P(ButtonTest, SecondFrameIsTheFirstGreyedOut) {
    const ExpectedButton& want = GetParam();
    const Bitmap bmp = LoadBmp(want.file);
    // Both frames must lie fully within the picture before they are read side by side below.
    ASSERT_EQ(bmp.width, 2 * want.frame);
    ASSERT_EQ(bmp.height, want.frame);
    // The program takes the bottom-left pixel as the transparent colour.
    EXPECT_EQ(bmp.At(0, bmp.height - 1), want.background);
    int coloured = 0, colouredGrey = 0, both = 0, either = 0;
    for (int y = 0; y < want.frame; ++y) {
        for (int x = 0; x < want.frame; ++x) {
            const Rgb lit = bmp.At(x, y);
            const Rgb grey = bmp.At(x + want.frame, y);
            coloured += lit != want.background && !IsGrey(lit);
            colouredGrey += grey != want.background && !IsGrey(grey);
            const bool a = lit != want.background, b = grey != want.background;
            // Counts pixels drawn in both frames and pixels drawn in at least one. Their quotient
            // measures how far the shapes overlap: 120 shared out of 150 gives 0.8 and passes, 80
            // out of 150 gives 0.53 and fails.
            both += a && b;
            either += a || b;
        }
    }
    EXPECT_GE(coloured, 10) << "the first frame is in colour";
    EXPECT_EQ(colouredGrey, 0) << "the second frame is only grey and white";
    // Two empty frames would make the division below one by zero.
    ASSERT_GT(either, 0);
    // The cast prevents an integer division, which would give 0 for any incomplete overlap.
    EXPECT_GE(static_cast<double>(both) / either, 0.6) << "the two frames show the same shape";
}

INSTANTIATE_TEST_SUITE_P(Media, ButtonTest,
                         ::testing::Values(ExpectedButton{"form/bulb.bmp", 16, Olive},
                                           ExpectedButton{"form/door.bmp", 18, DarkOlive},
                                           ExpectedButton{"form/help.bmp", 18, Olive}),
                         [](const ::testing::TestParamInfo<ExpectedButton>& info) {
                             // Drops the 5 characters of "form/" and the 4 of ".bmp":
                             // "form/bulb.bmp" has 13, so 13 - 9 = 4 remain and the name is
                             // "bulb".
                             return info.param.file.substr(5, info.param.file.size() - 9);
                         });

} // namespace
