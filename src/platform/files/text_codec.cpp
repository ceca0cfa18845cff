// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/files/text_codec.h"

#include <QList>

#include <array>

namespace platform {

namespace {

// Bytes 0x80 to 0x9F, where Windows-1252 has mostly printable characters in place of Latin-1's
// controls; its five unassigned bytes keep the control of the same number. The rest of the code
// page is Latin-1.
constexpr std::array<char16_t, 32> Windows1252Block80 = {
    u'\u20AC', u'\u0081', u'\u201A', u'\u0192', u'\u201E', u'\u2026', u'\u2020', u'\u2021',
    u'\u02C6', u'\u2030', u'\u0160', u'\u2039', u'\u0152', u'\u008D', u'\u017D', u'\u008F',
    u'\u0090', u'\u2018', u'\u2019', u'\u201C', u'\u201D', u'\u2022', u'\u2013', u'\u2014',
    u'\u02DC', u'\u2122', u'\u0161', u'\u203A', u'\u0153', u'\u009D', u'\u017E', u'\u0178',
};

char EncodeOne(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
        return static_cast<char>(c);
    }
    for (std::size_t i = 0; i < Windows1252Block80.size(); ++i) {
        if (Windows1252Block80[i] == c) {
            return static_cast<char>(0x80 + i);
        }
    }
    return '?';
}

} // namespace

QString FromWindows1252(std::string_view bytes) {
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    for (const char byte : bytes) {
        const auto b = static_cast<unsigned char>(byte);
        text.append(b >= 0x80 && b < 0xA0 ? QChar(Windows1252Block80[b - 0x80]) : QChar(b));
    }
    return text;
}

std::string ToWindows1252(const QString& text) {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(text.size()));
    // By code point, so a character outside the BMP gives one '?', not two.
    for (const char32_t c : text.toUcs4()) {
        bytes.push_back(EncodeOne(c));
    }
    return bytes;
}

std::string Windows1252ToUtf8(std::string_view bytes) {
    return FromWindows1252(bytes).toUtf8().toStdString();
}

} // namespace platform
