// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Checks the committed media against what the program relies on: exact sizes, bit depths and
// background colours of the bitmaps (decoded here from their headers, and cross-checked with
// Qt's reader), the icon's layout, the sounds' format, length and level, and the help files'
// structure and content.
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

namespace fs = std::filesystem;

// The root for every asset path below; KRIMPO_ASSETS_DIR must come from the build as a string.
const fs::path Assets{KRIMPO_ASSETS_DIR};

using Bytes = std::vector<uint8_t>;

// Binary mode keeps line ends and sizes exact, which the size checks and the help files' CR check
// depend on. A missing file comes back empty, so tests assert a size before they parse or let
// vector::at throw.
Bytes ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Little-endian fields; vector::at throws on a truncated file, which fails the test.
uint32_t U8(const Bytes& b, size_t at) {
    return b.at(at);
}
uint32_t U16(const Bytes& b, size_t at) {
    return b.at(at) | (b.at(at + 1) << 8);
}
// Built from two 16-bit halves, the second shifted up: 28 00 00 00 gives 0x0028 | 0 = 40, the info
// header's size.
uint32_t U32(const Bytes& b, size_t at) {
    return U16(b, at) | (U16(b, at + 2) << 16);
}
int32_t I32(const Bytes& b, size_t at) {
    return static_cast<int32_t>(U32(b, at));
}
// Sound samples are signed: 00 80 reads as 0x8000 and becomes -32768.
int16_t I16(const Bytes& b, size_t at) {
    return static_cast<int16_t>(U16(b, at));
}
// Reads n raw characters without looking for a terminator, so chunk names keep their padding, as
// in "fmt " with its trailing space.
std::string Tag(const Bytes& b, size_t at, size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s += static_cast<char>(b.at(at + i));
    }
    return s;
}

struct Rgb {
    // Channels are held as int so that the differences and sums taken in the colour tests can go
    // below 0 or above 255 without wrapping.
    int r = 0, g = 0, b = 0;
    // Defaulting this also generates ==, which EXPECT_EQ, std::find and the comparison of whole
    // pixel vectors use.
    auto operator<=>(const Rgb&) const = default;
};

// GoogleTest prints colours through this when a check fails, so a wrong corner shows as (r,g,b).
std::ostream& operator<<(std::ostream& os, const Rgb& c) {
    return os << "(" << c.r << "," << c.g << "," << c.b << ")";
}

constexpr Rgb Yellow{255, 255, 0};
constexpr Rgb Olive{128, 128, 0};
// Differs from Olive by 4 in red and green. The comparisons are exact, so the two are not
// interchangeable in the tables below.
constexpr Rgb DarkOlive{132, 132, 0};
// Yellow darkened by 8 in red and green; the banner test accepts it in the columns at the right
// edge.
constexpr Rgb FaintShadow{247, 247, 0};

bool IsGrey(Rgb c) {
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

    // Needs 0 <= x < width. In an 86-pixel-wide picture, x = 86 with y = 0 has index 86, which is
    // the first pixel of row 1, and vector::at does not object.
    Rgb At(int x, int y) const { return pixels.at(static_cast<size_t>(y * width + x)); }
};

// Reads the header and palette first and the pixels last, so a picture with an unsupported shape
// still returns its header fields for the tests to report. In that case pixels stays empty, and
// tests must check its size before they call At.
Bitmap ParseBmp(const Bytes& b) {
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
        // When the header gives no count, the depth decides: 1u << 4 = 16 or 1u << 8 = 256. 24-bit
        // pictures skip this block and keep an empty palette.
        const uint32_t entries = bmp.clrUsed ? bmp.clrUsed : (1u << bmp.bitCount);
        for (uint32_t i = 0; i < entries; ++i) {
            // The table follows the 14-byte file header and the info header: with infoSize 40,
            // entry 0 is at 54 and entry 1 at 58. The fourth byte of each entry is ignored.
            const size_t at = 14 + bmp.infoSize + 4 * i;
            bmp.palette.push_back({static_cast<int>(U8(b, at + 2)), static_cast<int>(U8(b, at + 1)),
                                   static_cast<int>(U8(b, at))});
        }
    }
    if (bmp.width <= 0 || bmp.height <= 0 || bmp.compression != 0) {
        return bmp; // the header checks report it; there is nothing sensible to decode
    }
    // Adding 31 before dividing rounds the bits up to whole 32-bit words. A 24-bit row of 36
    // pixels has 864 bits, (864 + 31) / 32 = 27 words, so 108 bytes; a 4-bit row of 36 has 144,
    // which gives 5 words and 20 bytes.
    const size_t stride = ((static_cast<size_t>(bmp.width) * bmp.bitCount + 31) / 32) * 4;
    for (int y = 0; y < bmp.height; ++y) {
        // Bottom-up: the first stored row is the picture's last.
        const size_t row = bmp.offBits + static_cast<size_t>(bmp.height - 1 - y) * stride;
        for (int x = 0; x < bmp.width; ++x) {
            const auto ux = static_cast<size_t>(x);
            if (bmp.bitCount == 24) {
                // Three bytes per pixel in the order blue, green, red; pixel 2 starts 6 bytes into
                // the row.
                const size_t at = row + 3 * ux;
                bmp.pixels.push_back({static_cast<int>(U8(b, at + 2)),
                                      static_cast<int>(U8(b, at + 1)),
                                      static_cast<int>(U8(b, at))});
            } else {
                uint32_t index = 0;
                if (bmp.bitCount == 8) {
                    index = U8(b, row + ux);
                } else if (bmp.bitCount == 4) {
                    // Even x takes the high four bits and odd x the low four: x = 5 reads byte 2
                    // with no shift. The mask drops the neighbour's bits.
                    index = (U8(b, row + ux / 2) >> ((ux % 2) ? 0 : 4)) & 0xF;
                }
                // An index beyond the stored palette throws here and fails the test instead of
                // yielding an arbitrary colour.
                bmp.pixels.push_back(bmp.palette.at(index));
            }
        }
    }
    return bmp;
}

Bitmap LoadBmp(const std::string& name) {
    return ParseBmp(ReadFile(Assets / name));
}

// --- every bitmap ------------------------------------------------------------------------

struct ExpectedBitmap {
    std::string file;
    // These come from the table below, not from the file, so a picture saved again at another size
    // or depth is caught.
    int width, height, bitCount;
    Rgb background;
};

// The single table behind the bitmap tests: the form's pictures, the blank dial and the ten digit
// dials. A bitmap added here gets the header, Qt and corner checks. For a background other than
// Yellow, the corner check also expects a strip of square frames.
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

// GoogleTest finds this overload by the argument's type and uses it to show the parameter as a
// file name instead of raw bytes.
void PrintTo(const ExpectedBitmap& want, std::ostream* os) {
    *os << want.file;
}

class BitmapTest : public ::testing::TestWithParam<ExpectedBitmap> {};

TEST_P(BitmapTest, HeaderIsUncompressedBottomUpWithTheRightShape) {
    const ExpectedBitmap& want = GetParam();
    const Bytes bytes = ReadFile(Assets / want.file);
    // 14 bytes of file header plus 40 of info header. The assertion reports a missing or cut-off
    // file by name before ParseBmp would throw on it.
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
    // Worked out from the expected shape rather than the parsed one, so that the file size check
    // below does not merely confirm the header's own numbers.
    const size_t stride = ((static_cast<size_t>(want.width) * want.bitCount + 31) / 32) * 4;
    // The pixels must follow the palette without a gap: 54 + 4 * 256 = 1078 at 8 bits, 54 + 64 =
    // 118 at 4 bits and 54 at 24 bits.
    EXPECT_EQ(bmp.offBits, 14 + 40 + 4 * bmp.palette.size());
    // Holds only if nothing trails the pixels. For an 86 x 111 dial that is 1078 + 88 * 111 =
    // 10846 bytes.
    EXPECT_EQ(bytes.size(), bmp.offBits + stride * static_cast<size_t>(want.height));
    if (want.bitCount <= 8) {
        // Requires the full table, so a file that stores a shortened palette fails even though
        // ParseBmp can read it.
        EXPECT_EQ(bmp.palette.size(), size_t{1} << want.bitCount);
        // The exact background must be an entry, since a paletted picture cannot show a colour its
        // table lacks.
        EXPECT_NE(std::find(bmp.palette.begin(), bmp.palette.end(), want.background),
                  bmp.palette.end())
            << "the palette lacks the background colour " << want.background;
    } else {
        EXPECT_TRUE(bmp.palette.empty());
    }
}

TEST_P(BitmapTest, QtDecodesTheSamePixels) {
    const ExpectedBitmap& want = GetParam();
    const Bitmap bmp = LoadBmp(want.file);
    const QImage image(QString::fromStdString((Assets / want.file).string()));
    ASSERT_FALSE(image.isNull()) << want.file;
    ASSERT_EQ(image.width(), bmp.width);
    ASSERT_EQ(image.height(), bmp.height);
    // ParseBmp returns no pixels for a shape it does not decode; stopping here keeps At from
    // throwing in the loop.
    ASSERT_EQ(bmp.pixels.size(), static_cast<size_t>(bmp.width * bmp.height));
    // Mismatches are counted and reported once, as a check per pixel could print thousands of
    // failures.
    int mismatches = 0;
    for (int y = 0; y < bmp.height; ++y) {
        for (int x = 0; x < bmp.width; ++x) {
            // QImage::pixel resolves palette indices itself, so paletted and 24-bit pictures
            // compare in the same way.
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
    // Compared with the expected size, because the corner coordinates below are computed from the
    // table and not from the file.
    ASSERT_EQ(bmp.pixels.size(), static_cast<size_t>(want.width * want.height));
    // The buttons' pictures are strips of equal frames; each frame has its own corners.
    const int frame = want.background == Yellow ? want.width : want.height;
    // A yellow picture is one frame as wide as itself, so the loop runs once. The others have
    // square frames: bulb.bmp is 32 x 16, so frame is 16 and left takes 0 and 16, which makes
    // eight corners.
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
                             std::string name = info.param.file;
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, and they must be unique: "form/plate.bmp" becomes
                             // "form_plate_bmp".
                             std::replace_if(
                                 name.begin(), name.end(),
                                 [](char c) {
                                     return !std::isalnum(static_cast<unsigned char>(c));
                                 },
                                 '_');
                             return name;
                         });

// --- the dials ---------------------------------------------------------------------------

// Where a pixel's centre lies relative to the plate's oval: 1 on its edge.
double OvalRadius(int x, int y) {
    // Half a pixel is added to measure from the pixel's centre; 43 and 55.5 are half of the dial's
    // 86 x 111 and serve as both centre and radii. Pixel (0, 55) gives dx = -42.5 / 43 and dy = 0,
    // so about 0.99, just inside; corner (0, 0) gives about 1.40.
    const double dx = (x + 0.5 - 43.0) / 43.0;
    const double dy = (y + 0.5 - 55.5) / 55.5;
    return std::sqrt(dx * dx + dy * dy);
}

// The same for the inner edge of the gold ring that frames the digit.
double RingRadius(int x, int y) {
    // Same centre, smaller radii. The ring's edge lies at 30.4 / 43 = 0.71 of the oval sideways
    // and 42.4 / 55.5 = 0.76 upwards, so the region up to 0.68 used for counting gold falls wholly
    // inside it.
    const double dx = (x + 0.5 - 43.0) / 30.4;
    const double dy = (y + 0.5 - 55.5) / 42.4;
    return std::sqrt(dx * dx + dy * dy);
}

// Sum of the channel differences, from 0 to 765. Yellow to Olive is 127 + 127 + 0 = 254.
int Distance(Rgb a, Rgb b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

// Wants strong red, fair green and clearly less blue: (212,175,55) passes, with 212 - 55 = 157,
// while white fails on blue. Pure yellow would pass as well, so the gold counts rely on the dial
// test that keeps yellow out of the oval.
bool IsGold(Rgb c) {
    return c.r >= 170 && c.g >= 110 && c.b <= 120 && c.r - c.b >= 90;
}

// The blank dial comes first, then the digits 0 to 9; all are held to the same 86 x 111 oval.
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
        // The oval's measures are fixed for this size, so another size would make every radius
        // below meaningless.
        ASSERT_EQ(bmp.pixels.size(), 86u * 111u) << file;
        int strayOutside = 0, yellowishInside = 0;
        for (int y = 0; y < bmp.height; ++y) {
            for (int x = 0; x < bmp.width; ++x) {
                const double r = OvalRadius(x, y);
                // The band between 0.96 and 1.02, about two and a half pixels wide at the sides,
                // is left unchecked because the edge may mix both colours. Outside it the yellow
                // must be exact.
                if (r >= 1.02 && bmp.At(x, y) != Yellow) {
                    ++strayOutside;
                }
                // Inside, near-yellow counts too: (230,230,20) is 25 + 25 + 20 = 70 away and is
                // reported.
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
    // Counts gold pixels well inside the ring, so the ring's own gold is not mistaken for a digit.
    // The bool result adds 0 or 1.
    auto goldOnFace = [](const Bitmap& bmp) {
        int n = 0;
        for (int y = 0; y < bmp.height; ++y) {
            for (int x = 0; x < bmp.width; ++x) {
                n += OvalRadius(x, y) <= 0.68 && IsGold(bmp.At(x, y));
            }
        }
        return n;
    };
    // Gives the counts below their meaning: with no gold on the blank face, whatever is found on a
    // numbered dial belongs to its digit.
    EXPECT_EQ(goldOnFace(blank), 0);
    for (int d = 0; d <= 9; ++d) {
        const Bitmap& bmp = digits[static_cast<size_t>(d)];
        // Both pictures must have the same number of pixels, as the loops below read them at the
        // same positions.
        ASSERT_EQ(bmp.pixels.size(), blank.pixels.size());
        EXPECT_GE(goldOnFace(bmp), 250) << "digit " << d;
        // The digit is all that differs from the blank dial, and it stays inside the ring.
        int changed = 0, changedOutsideRing = 0;
        for (int y = 0; y < bmp.height; ++y) {
            for (int x = 0; x < bmp.width; ++x) {
                if (bmp.At(x, y) != blank.At(x, y)) {
                    ++changed;
                    // Counted only for changed pixels, so the ring and the rim must match the
                    // blank dial exactly.
                    changedOutsideRing += RingRadius(x, y) > 1.0;
                }
            }
        }
        EXPECT_GE(changed, 400) << "digit " << d;
        EXPECT_EQ(changedOutsideRing, 0) << "digit " << d;
        // No two digits look alike.
        for (int e = 0; e < d; ++e) {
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
    // Compares decoded pixels, not file bytes, so the two files may differ in palette order.
    // Redrawing the six means updating both.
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
            // Green must lead both other channels by 40. Yellow and the faint shadow have equal
            // red and green, so neither counts as a letter.
            const bool isGreen = c.g >= c.r + 40 && c.g >= c.b + 40;
            green += isGreen;
            // The last 12 of the 253 columns. Letters may not reach them, and the shadow may do so
            // only in its faintest shade.
            if (x >= 241) {
                greenCut += isGreen;
                otherCut += c != Yellow && c != FaintShadow;
            }
        }
    }
    // Without this floor, a banner with no lettering at all would pass the two zero checks.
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
            // The right edge, x = 97, is left out on purpose of the condition: the figure may
            // touch it.
            if ((y == 0 || y == bmp.height - 1 || x == 0) && c != Yellow) {
                ++border;
            }
            // The three colour tests exclude one another: white needs blue of at least 235, red at
            // most 90, and pink at least 120 with green 40 below red. The yellow ground meets none
            // of them.
            white += c.r >= 235 && c.g >= 235 && c.b >= 235;
            red += c.r >= 150 && c.g <= 80 && c.b <= 90;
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
    // Side of one square frame in pixels; the picture holds two of them side by side.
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
    // The loops read the second frame at x + frame, so the exact two-frame width has to hold
    // first.
    ASSERT_EQ(bmp.width, 2 * want.frame);
    ASSERT_EQ(bmp.height, want.frame);
    // The program takes the bottom-left pixel as the transparent colour.
    EXPECT_EQ(bmp.At(0, bmp.height - 1), want.background);
    int coloured = 0, colouredGrey = 0, both = 0, either = 0;
    for (int y = 0; y < want.frame; ++y) {
        for (int x = 0; x < want.frame; ++x) {
            const Rgb lit = bmp.At(x, y);
            const Rgb grey = bmp.At(x + want.frame, y);
            // The olive backgrounds are not grey themselves, as their blue is 0. They must be
            // excluded, or the ground would count as colour in both frames.
            coloured += lit != want.background && !IsGrey(lit);
            colouredGrey += grey != want.background && !IsGrey(grey);
            // From here each frame is reduced to its outline: a and b tell whether the pixel
            // belongs to the drawing, whatever its colour.
            const bool a = lit != want.background, b = grey != want.background;
            both += a && b;
            either += a || b;
        }
    }
    EXPECT_GE(coloured, 10) << "the first frame is in colour";
    EXPECT_EQ(colouredGrey, 0) << "the second frame is only grey and white";
    // Two blank frames would otherwise lead to a division by zero.
    ASSERT_GT(either, 0);
    // Shared area over combined area: 120 common pixels out of 150 give 0.8. The limit leaves room
    // for outlines that differ a little, such as a highlight along the grey frame's edge.
    EXPECT_GE(static_cast<double>(both) / either, 0.6) << "the two frames show the same shape";
}

INSTANTIATE_TEST_SUITE_P(Media, ButtonTest,
                         ::testing::Values(ExpectedButton{"form/bulb.bmp", 16, Olive},
                                           ExpectedButton{"form/door.bmp", 18, DarkOlive},
                                           ExpectedButton{"form/help.bmp", 18, Olive}),
                         [](const ::testing::TestParamInfo<ExpectedButton>& info) {
                             // Drops the 5 characters of "form/" and the 4 of ".bmp":
                             // "form/bulb.bmp" has 13, so 13 - 9 = 4 remain, "bulb". Entries need
                             // that folder and a three-letter extension.
                             return info.param.file.substr(5, info.param.file.size() - 9);
                         });

// --- the icon ----------------------------------------------------------------------------

TEST(Icon, IcoHoldsOne32PixelSixteenColourImageWithItsMask) {
    const Bytes b = ReadFile(Assets / "form/krimpo.ico");
    // The 6-byte directory header plus one 16-byte entry; the fields up to byte 21 are read below.
    ASSERT_GE(b.size(), 22u);
    EXPECT_EQ(U16(b, 0), 0u);
    EXPECT_EQ(U16(b, 2), 1u); // icon, not cursor
    ASSERT_EQ(U16(b, 4), 1u); // one image
    EXPECT_EQ(U8(b, 6), 32u);
    EXPECT_EQ(U8(b, 7), 32u);
    EXPECT_EQ(U8(b, 8), 16u);
    EXPECT_EQ(U16(b, 12), 4u);
    // The entry's last two fields locate the image. Their sum must equal the file's size, so the
    // image is the last thing in the file.
    const uint32_t size = U32(b, 14), offset = U32(b, 18);
    EXPECT_EQ(offset + size, b.size());
    // The image: a BITMAPINFOHEADER of twice the height, 16 palette entries, the colour
    // bits, then the 1-bit AND mask (rows padded to 4 bytes).
    EXPECT_EQ(U32(b, offset), 40u);
    EXPECT_EQ(I32(b, offset + 4), 32);
    // The height counts the colour rows and the mask rows together, 32 + 32.
    EXPECT_EQ(I32(b, offset + 8), 64);
    EXPECT_EQ(U16(b, offset + 14), 4u);
    EXPECT_EQ(U32(b, offset + 16), 0u);
    // The palette takes 16 * 4 = 64 bytes. A colour row of 32 pixels at 4 bits is 16 bytes, so the
    // mask begins 512 bytes after the colour bits.
    const size_t xorAt = offset + 40 + 16 * 4, andAt = xorAt + 32 * 16;
    // The mask is 32 rows of 4 bytes. An exact fit here means that the two lambdas below stay
    // within the file for x and y from 0 to 31.
    ASSERT_EQ(andAt + 32 * 4, b.size());
    // One bit per pixel, the leftmost in the highest bit, rows bottom-up: x = 10, y = 0 reads byte
    // 1 of stored row 31 and shifts by 7 - 2 = 5. A 1 means transparent.
    auto transparent = [&](int x, int y) {
        const size_t row = andAt + static_cast<size_t>(31 - y) * 4;
        return (U8(b, row + static_cast<size_t>(x) / 8) >> (7 - x % 8)) & 1;
    };
    // Same bottom-up order with two pixels per byte: x = 5 takes the low half of byte 2.
    auto colourIndex = [&](int x, int y) {
        const size_t row = xorAt + static_cast<size_t>(31 - y) * 16;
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
    // The count of lit pixels under the mask only tests for index 0, so it proves black only if
    // entry 0 is black.
    EXPECT_EQ(U32(b, offset + 40), 0u) << "palette entry 0 must be black";
    EXPECT_EQ(litUnderMask, 0);
    EXPECT_TRUE(transparent(0, 0));
    EXPECT_TRUE(transparent(31, 31));
    // The drawing must cover between a quarter and three quarters of the 1024 pixels, 257 to 767,
    // so an empty or inverted mask fails.
    EXPECT_GT(opaque, 32 * 32 / 4);
    EXPECT_LT(opaque, 32 * 32 * 3 / 4);

    const QImage image(QString::fromStdString((Assets / "form/krimpo.ico").string()));
    ASSERT_FALSE(image.isNull()) << "Qt cannot read the icon";
    EXPECT_EQ(image.size(), QSize(32, 32));
    int maskDisagrees = 0;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            // Adds 1 wherever Qt's alpha and the mask bit disagree, which checks the reading of
            // the mask above against a second decoder.
            maskDisagrees +=
                (qAlpha(image.pixel(x, y)) == 0) != static_cast<bool>(transparent(x, y));
        }
    }
    EXPECT_EQ(maskDisagrees, 0);
}

TEST(Icon, PngRenditionsAreSquareWithTransparentBackground) {
    // A size added here needs a file named form/krimpo-<size>.png.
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
                // Counts fully opaque pixels only; soft edges with partial alpha do not help to
                // reach the fifth required below, which is 460 of 2304 at size 48.
                opaque += qAlpha(image.pixel(x, y)) == 255;
            }
        }
        EXPECT_GT(opaque, size * size / 5) << size;
    }
    // The window's copy of the scalable icon is the source itself.
    const Bytes svg = ReadFile(Assets / "form/krimpo.svg");
    EXPECT_EQ(svg, ReadFile(Assets / "src/krimpo.svg"));
    // Two missing files would both read as empty and compare equal, so the content is checked as
    // well.
    EXPECT_NE(std::string(svg.begin(), svg.end()).find("<svg"), std::string::npos);
}

// --- the sounds --------------------------------------------------------------------------

struct Wav {
    uint32_t format = 0, channels = 0, rate = 0, byteRate = 0, blockAlign = 0, bits = 0;
    std::vector<int16_t> samples; // interleaved
    // Samples of all channels lie in one vector, so the count is divided by channels first: 44100
    // samples in stereo at 22050 Hz last 1 second. Without a parsed format the answer is 0, not a
    // division by zero.
    double Seconds() const {
        return channels && rate ? static_cast<double>(samples.size()) / channels / rate : 0.0;
    }
};

// Walks the chunks in file order and keeps "fmt " and "data", skipping the rest. On failure it
// sets error and returns what it has so far; on success it leaves error alone, so the caller must
// pass an empty string.
Wav ParseWav(const Bytes& b, std::string& error) {
    Wav w;
    if (Tag(b, 0, 4) != "RIFF" || Tag(b, 8, 4) != "WAVE") {
        error = "not RIFF/WAVE";
        return w;
    }
    // The stored size leaves out the first 8 bytes, the tag and the size field itself.
    if (U32(b, 4) + 8 != b.size()) {
        error = "RIFF size does not match the file";
        return w;
    }
    bool haveFmt = false, haveData = false;
    // Needs 8 bytes for a chunk's header; fewer left over at the end stop the walk.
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
            // Samples are taken as 16-bit, so an odd size cannot be split into them, and a size
            // past the end of the file is refused before reading.
            if (size % 2 != 0 || body + size > b.size()) {
                error = "bad data chunk";
                return w;
            }
            for (size_t i = 0; i < size; i += 2) {
                w.samples.push_back(I16(b, body + i));
            }
            haveData = true;
        }
        // Chunks start at even offsets, so an odd one is followed by a pad byte: size 5 moves on
        // by 6.
        at = body + size + (size & 1);
    }
    if (!haveFmt || !haveData) {
        error = "fmt or data chunk missing";
    }
    return w;
}

// RMS over the 10 ms frames within 30 dB of the loudest, so a long tail does not count.
double GatedRmsDb(const Wav& w) {
    // Samples in 10 ms across all channels. The division drops the remainder: 22050 / 100 = 220,
    // or 440 in stereo. A rate or channel count of 0 makes frame 0, which skips the loop.
    const size_t frame = w.rate / 100 * w.channels;
    std::vector<double> rms;
    for (size_t start = 0; frame && start + frame <= w.samples.size(); start += frame) {
        double sum = 0;
        for (size_t i = start; i < start + frame; ++i) {
            sum += static_cast<double>(w.samples[i]) * w.samples[i];
        }
        // Dividing by 32768 puts full scale at 1.0, so the final result is in dB below full scale.
        // A remainder shorter than a frame is not measured.
        rms.push_back(std::sqrt(sum / static_cast<double>(frame)) / 32768.0);
    }
    if (rms.empty()) {
        return -200.0;
    }
    const double loudest = *std::max_element(rms.begin(), rms.end());
    double sum = 0;
    int n = 0;
    for (double r : rms) {
        // 10^(-30/20) is about 0.0316, so with a loudest frame of 0.5 those above 0.0158 count.
        if (r > loudest * std::pow(10.0, -30.0 / 20.0)) {
            sum += r * r;
            ++n;
        }
    }
    // The squares are averaged before the root, as levels cannot be averaged directly. A steady
    // 0.1 gives -20 dB.
    return 20.0 * std::log10(std::sqrt(sum / n));
}

struct ExpectedSound {
    std::string name;
    // Both limits are inclusive and in seconds.
    double minSeconds, maxSeconds;
};

const std::vector<ExpectedSound> Sounds = {
    {"hotclik", 0.05, 0.12}, {"next", 0.10, 0.20}, {"saloon", 1.5, 3.0}, {"error", 0.3, 0.6},
    {"hiscore", 4.5, 5.5},   {"boo", 1.5, 2.5},    {"laser", 0.2, 0.5},  {"exit", 1.7, 2.3},
};

Wav LoadWav(const std::string& name) {
    std::string error;
    Wav w = ParseWav(ReadFile(Assets / "data" / (name + ".wav")), error);
    // EXPECT rather than ASSERT, since GoogleTest's ASSERT macros work only in functions that
    // return void. A broken file is therefore reported and still handed back to the caller.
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
    // Two bytes for each channel's sample; the byte rate below must follow from it, for example
    // 22050 * 4 = 88200 in stereo.
    EXPECT_EQ(w.blockAlign, w.channels * 2);
    EXPECT_EQ(w.byteRate, w.rate * w.blockAlign);
    ASSERT_FALSE(w.samples.empty());
    // A remainder would mean that the last frame lacks a channel. std::max avoids a modulo by zero
    // when the header gives no channels.
    EXPECT_EQ(w.samples.size() % std::max(1u, w.channels), 0u);
    EXPECT_GE(w.Seconds(), want.minSeconds);
    EXPECT_LE(w.Seconds(), want.maxSeconds);
    int peak = 0;
    for (int16_t s : w.samples) {
        // Widened to int first, because the magnitude of -32768 does not fit in 16 bits.
        peak = std::max(peak, std::abs(static_cast<int>(s)));
    }
    // 10^(-1/20) is about 0.891, so the highest peak allowed is 29204.
    EXPECT_LE(peak, static_cast<int>(32768 * std::pow(10.0, -1.0 / 20.0))) << "above -1 dBFS";
    // A tenth of full scale, or -20 dBFS.
    EXPECT_GE(peak, 3277) << "nearly silent";
    // A sound that starts or stops far from zero clicks.
    EXPECT_LE(std::abs(static_cast<int>(w.samples.front())), 328);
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
    // Each pair is compared, so the limit bounds the distance between the loudest and the quietest
    // cue. Changing one file can make several pairs fail; the message names both sides.
    for (const auto& [name, db] : level) {
        for (const auto& [other, otherDb] : level) {
            EXPECT_LE(std::abs(db - otherDb), 4.0)
                << name << " " << db << " dB, " << other << " " << otherDb << " dB";
        }
    }
}

// --- the help files ----------------------------------------------------------------------

struct Topic {
    std::string title;
    std::string text; // body lines joined with spaces
    int paragraphs = 0;
};

// Parses the help format, collecting every deviation from it in `problems`.
std::map<int, Topic> ParseHelp(const std::string& content, std::vector<std::string>& problems) {
    std::map<int, Topic> topics;
    // Accepts "=== 3 Title": one space on each side of the number, no leading zeros, and a title
    // that starts with a visible character. "=== 03 Title" is broken.
    static const std::regex header(R"(^=== (0|[1-9][0-9]*) (\S.*)$)");
    std::istringstream in(content);
    std::string line;
    // Points into the map; std::map keeps its elements in place when others are inserted, so the
    // pointer stays good.
    Topic* current = nullptr;
    bool inParagraph = false;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r') {
            problems.push_back("line " + std::to_string(lineNo) + " ends in CR");
            // Removed after reporting so that the header pattern and the test for empty lines
            // still work on the rest.
            line.pop_back();
        }
        std::smatch m;
        if (line.rfind("===", 0) == 0) {
            if (!std::regex_match(line, m, header)) {
                problems.push_back("line " + std::to_string(lineNo) +
                                   " is a broken header: " + line);
                // The previous topic stays current, so the lines after a broken header are added
                // to it.
                continue;
            }
            const int number = std::stoi(m[1]);
            if (topics.count(number)) {
                problems.push_back("topic " + std::to_string(number) + " appears twice");
            }
            // For a repeated number this is the existing entry: the new title replaces the old
            // one, while text and paragraphs go on accumulating.
            current = &topics[number];
            current->title = m[2];
            inParagraph = false;
            continue;
        }
        if (!current) {
            continue; // before the first header
        }
        if (line.empty()) {
            inParagraph = false;
            continue;
        }
        // A paragraph begins after a blank line or header, and each "- " item counts as its own.
        // The lines "a", "b", "", "- c", "- d" make three.
        if (!inParagraph || line.rfind("- ", 0) == 0) {
            ++current->paragraphs;
            inParagraph = true;
        }
        // The joining space lets a phrase be found even when it is broken across two lines, such
        // as "keinen" and "Versuch".
        current->text += line + " ";
    }
    return topics;
}

struct ExpectedHelpTopic {
    std::string file;
    int topic;
    std::string title;
    // Matched exactly, including case and quotation marks, against the topic's body and not its
    // title.
    std::vector<std::string> mentions;
};

void PrintTo(const ExpectedHelpTopic& want, std::ostream* os) {
    *os << want.file << " topic " << want.topic;
}

class HelpTest : public ::testing::TestWithParam<ExpectedHelpTopic> {};

TEST_P(HelpTest, TopicExistsAndCoversItsSubject) {
    const ExpectedHelpTopic& want = GetParam();
    const Bytes bytes = ReadFile(Assets / "data" / want.file);
    ASSERT_FALSE(bytes.empty()) << want.file;
    const std::string content(bytes.begin(), bytes.end());
    const QByteArray raw = QByteArray::fromStdString(content);
    // Invalid bytes decode to the replacement character and do not encode back to themselves, so
    // the round trip exposes them. The next check also catches a replacement character that was
    // already saved in the file.
    EXPECT_EQ(QString::fromUtf8(raw).toUtf8(), raw) << "not valid UTF-8";
    EXPECT_FALSE(QString::fromUtf8(raw).contains(QChar::ReplacementCharacter));

    std::vector<std::string> problems;
    const auto topics = ParseHelp(content, problems);
    for (const std::string& p : problems) {
        ADD_FAILURE() << want.file << ": " << p;
    }
    // Must stop here when the topic is absent, as topics.at would throw.
    ASSERT_TRUE(topics.count(want.topic)) << want.file << " lacks topic " << want.topic;
    const Topic& topic = topics.at(want.topic);
    EXPECT_EQ(topic.title, want.title);
    EXPECT_GE(topic.paragraphs, 2);
    for (const std::string& word : want.mentions) {
        EXPECT_NE(topic.text.find(word), std::string::npos)
            << want.file << " topic " << want.topic << " does not mention " << word;
    }
    // The contents page names every other topic of its file.
    if (want.topic == 0) {
        // Goes through the topics found in the file, not those in the table, so a newly added
        // topic has to be listed on page 0 too.
        for (const auto& [number, other] : topics) {
            if (number != 0) {
                EXPECT_NE(topic.text.find(other.title), std::string::npos)
                    << "contents do not list " << other.title;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Media, HelpTest,
    ::testing::Values(
        ExpectedHelpTopic{"game.HLP", 0, "Inhalt", {"Spielregeln"}},
        ExpectedHelpTopic{"game.HLP",
                          1,
                          "Spielregeln",
                          {"dreistellige", "verschieden", "0", "Linke Maustaste",
                           "Rechte Maustaste", "Mittlere Maustaste", "„Raten“", "„Fermi“", "„Pico“",
                           "„KRIMPO !“", "neun", "keinen Versuch", "verrät", "„Starten“"}},
        ExpectedHelpTopic{"game.HLP", 2, "Tipps", {"Fermi", "Pico"}},
        ExpectedHelpTopic{"krimpo.hlp",
                          0,
                          "Krimpo",
                          {"Starten", "Raten", "Hilfe", "Exit", "höchstens", "game.HLP"}}),
    [](const ::testing::TestParamInfo<ExpectedHelpTopic>& info) {
        // Keeps the part before the dot, which a test name may not contain, and adds the topic
        // number to tell entries of one file apart: "game_1", "krimpo_0".
        return info.param.file.substr(0, info.param.file.find('.')) + "_" +
               std::to_string(info.param.topic);
    });

} // namespace
