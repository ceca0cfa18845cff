// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Windows-1252 bytes to QString and UTF-8.
#include "platform/files/text_codec.h"

#include "game/texts.h"
#include "support/qt_print.h"
#include "support/rows.h"

#include <gtest/gtest.h>

#include <QList>

#include <algorithm>
#include <string>

using platform::FromWindows1252;
using platform::Windows1252ToUtf8;

namespace {

using rows::PrintTo;

struct Text {
    const char* name;
    QByteArray bytes;
    QString text;
};

class Decodes : public testing::TestWithParam<Text> {};

TEST_P(Decodes, ToQStringAndUtf8) {
    const auto& [name, bytes, text] = GetParam();
    const std::string_view view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    ASSERT_EQ(FromWindows1252(view), text);
    ASSERT_EQ(QByteArray::fromStdString(Windows1252ToUtf8(view)), text.toUtf8());
}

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

// No two bytes decode alike, so a byte string survives the way through QString.
TEST(TextCodec, EveryByteDecodesToACharacterOfItsOwn) {
    std::string all;
    for (int b = 0; b < 256; ++b) {
        all.push_back(static_cast<char>(b));
    }
    const QString text = FromWindows1252(all);
    ASSERT_EQ(text.size(), 256);
    QList<QChar> seen(text.begin(), text.end());
    std::sort(seen.begin(), seen.end());
    ASSERT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());
}

TEST(TextCodec, GameTextsDecode) {
    ASSERT_EQ(FromWindows1252(game::texts::EndLine), QStringLiteral("Neues Spiel - Neues Glück ?"));
    ASSERT_TRUE(FromWindows1252(game::texts::DuplicateDigitsMessage)
                    .startsWith(QStringLiteral("Oh - vergaß ich zu erwähnen,\r")));
}

} // namespace
