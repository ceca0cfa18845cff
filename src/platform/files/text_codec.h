// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The game's texts are Windows-1252 bytes; Qt wants Unicode.
#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace platform {

// Bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D, which Windows-1252 leaves unassigned, decode to the
// control characters of the same value, so every byte string survives a round trip.
QString FromWindows1252(std::string_view bytes);

// For the file system, which takes UTF-8.
std::string Windows1252ToUtf8(std::string_view bytes);

// Characters that Windows-1252 cannot hold become '?', one per character.
std::string ToWindows1252(const QString& text);

} // namespace platform
