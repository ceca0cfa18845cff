// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Windows-1252 bytes to and from QString.
#include "platform/text_codec.h"

#include "game/texts.h"

#include <QTest>

using platform::FromWindows1252;
using platform::ToWindows1252;

// Qt Test runs a slot once for each row of the _data slot of the same name, so a further case
// needs only a further row.
class TextCodecTest : public QObject {
    Q_OBJECT

  private slots:
    void decodes_data();
    void decodes();
    void everyByteSurvivesRoundTrip();
    void encodesUnmappableAsQuestionMark_data();
    void encodesUnmappableAsQuestionMark();
    void gameTextsDecode();
};

void TextCodecTest::decodes_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("ascii") << QByteArray("Fermi ") << QStringLiteral("Fermi ");
    QTest::newRow("latin-1 half") << QByteArray("\xE4\xF6\xFC\xDF\xA9\xFF")
                                  << QStringLiteral("äöüß©ÿ");
    QTest::newRow("euro") << QByteArray("\x80") << QStringLiteral("€");
    QTest::newRow("quotes and dashes") << QByteArray("\x84\x93\x96\x97") << QStringLiteral("„“–—");
    QTest::newRow("last of the table") << QByteArray("\x9F") << QStringLiteral("Ÿ");
    // 0x81 has no character in Windows-1252; it decodes to the control U+0081 and so can be
    // encoded back without loss.
    QTest::newRow("unassigned byte") << QByteArray("\x81") << QString(QChar(0x81));
    // The explicit length of 3 keeps the bytes after the NUL; without it the literal would end
    // after the "a".
    QTest::newRow("embedded NUL") << QByteArray("a\0b", 3) << QString::fromUtf16(u"a\0b", 3);
    QTest::newRow("carriage return") << QByteArray("a\rb") << QStringLiteral("a\rb");
}

void TextCodecTest::decodes() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    const std::string_view view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    QCOMPARE(FromWindows1252(view), text);
    // The same row is checked in both directions, so each text listed above must also encode to
    // exactly its bytes.
    QCOMPARE(QByteArray::fromStdString(ToWindows1252(text)), bytes);
}

void TextCodecTest::everyByteSurvivesRoundTrip() {
    std::string all;
    // An int, since an unsigned char would wrap from 255 to 0 and never end the loop.
    for (int b = 0; b < 256; ++b) {
        all.push_back(static_cast<char>(b));
    }
    const QString text = FromWindows1252(all);
    QCOMPARE(text.size(), 256);
    QVERIFY(ToWindows1252(text) == all);
}

void TextCodecTest::encodesUnmappableAsQuestionMark_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    // Byte 0x80 stands for the euro sign, so U+0080 has no byte left, unlike U+0081, whose byte is
    // unassigned.
    QTest::newRow("C1 control taken by a letter") << QString(QChar(0x80)) << QByteArray("?");
    QTest::newRow("greek") << QStringLiteral("αβ") << QByteArray("??");
    // U+1F600 is a surrogate pair of two QChars, yet must give a single question mark: four units
    // in, three bytes out.
    QTest::newRow("outside the BMP, one character")
        << QStringLiteral("x\U0001F600y") << QByteArray("x?y");
}

void TextCodecTest::encodesUnmappableAsQuestionMark() {
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(QByteArray::fromStdString(ToWindows1252(text)), bytes);
}

void TextCodecTest::gameTextsDecode() {
    QCOMPARE(FromWindows1252(game::texts::EndLine), QStringLiteral("Neues Spiel - Neues Glück ?"));
    QVERIFY(FromWindows1252(game::texts::DuplicateDigitsMessage)
                .startsWith(QStringLiteral("Oh - vergaß ich zu erwähnen,\r")));
}

QTEST_GUILESS_MAIN(TextCodecTest)
#include "text_codec_test.moc"
