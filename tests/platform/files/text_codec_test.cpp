// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Windows-1252 bytes to and from QString.
#include "platform/files/text_codec.h"

#include "game/texts.h"
#include "support/qt_print.h"
#include "support/rows.h"

#include <gtest/gtest.h>

#include <string>

using platform::FromWindows1252;
using platform::ToWindows1252;

namespace {

using rows::PrintTo;

// A pair of bytes and text. Decodes checks it in both directions, EncodesUnmappableAsQuestionMark
// from text to bytes only, since a '?' does not turn back into the character it replaced.
struct Text {
    const char* name;
    QByteArray bytes;
    QString text;
};

class Decodes : public testing::TestWithParam<Text> {};

TEST_P(Decodes, AndEncodesBack) {
    const auto& [name, bytes, text] = GetParam();
    // The length is passed along because "a\0b" has 3 bytes; a view made from the pointer alone
    // would end after the "a".
    const std::string_view view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    ASSERT_EQ(FromWindows1252(view), text);
    ASSERT_EQ(QByteArray::fromStdString(ToWindows1252(text)), bytes);
}

// From 0xA0 up a byte equals its code point, as 0xE4 is U+00E4. Between 0x80 and 0x9F a table
// decides: 0x80 becomes U+20AC. The unassigned 0x81 becomes U+0081, which lets it be encoded back.
INSTANTIATE_TEST_SUITE_P(
    Texts, Decodes,
    testing::Values(Text{"Ascii", QByteArray("Fermi "), QStringLiteral("Fermi ")},
                    Text{"Latin1Half", QByteArray("\xE4\xF6\xFC\xDF\xA9\xFF"),
                         QStringLiteral("äöüß©ÿ")},
                    Text{"Euro", QByteArray("\x80"), QStringLiteral("€")},
                    Text{"QuotesAndDashes", QByteArray("\x84\x93\x96\x97"), QStringLiteral("„“–—")},
                    Text{"LastOfTheTable", QByteArray("\x9F"), QStringLiteral("Ÿ")},
                    Text{"UnassignedByte", QByteArray("\x81"), QString(QChar(0x81))},
                    Text{"EmbeddedNul", QByteArray("a\0b", 3), QString::fromUtf16(u"a\0b", 3)},
                    Text{"CarriageReturn", QByteArray("a\rb"), QStringLiteral("a\rb")}),
    rows::Name<Text>);

TEST(TextCodec, EveryByteSurvivesRoundTrip) {
    std::string all;
    // The counter is an int, since an 8-bit one could never reach 256 and end the loop.
    for (int b = 0; b < 256; ++b) {
        all.push_back(static_cast<char>(b));
    }
    const QString text = FromWindows1252(all);
    // One UTF-16 unit for each byte: none is dropped or merged, the unassigned ones included.
    ASSERT_EQ(text.size(), 256);
    ASSERT_TRUE(ToWindows1252(text) == all);
}

class EncodesUnmappableAsQuestionMark : public testing::TestWithParam<Text> {};

TEST_P(EncodesUnmappableAsQuestionMark, Encodes) {
    const auto& [name, bytes, text] = GetParam();
    ASSERT_EQ(QByteArray::fromStdString(ToWindows1252(text)), bytes);
}

INSTANTIATE_TEST_SUITE_P(Texts, EncodesUnmappableAsQuestionMark,
                         testing::Values(Text{"C1ControlTakenByALetter", QByteArray("?"),
                                              QString(QChar(0x80))},
                                         Text{"Greek", QByteArray("??"), QStringLiteral("αβ")},
                                         Text{"OutsideTheBmpOneCharacter", QByteArray("x?y"),
                                              QStringLiteral("x\U0001F600y")}),
                         rows::Name<Text>);

// The game's own byte strings have to be Windows-1252 for their umlauts and ß to come out right.
// The \r inside the message must survive decoding as it is.
TEST(TextCodec, GameTextsDecode) {
    ASSERT_EQ(FromWindows1252(game::texts::EndLine), QStringLiteral("Neues Spiel - Neues Glück ?"));
    ASSERT_TRUE(FromWindows1252(game::texts::DuplicateDigitsMessage)
                    .startsWith(QStringLiteral("Oh - vergaß ich zu erwähnen,\r")));
}

} // namespace
