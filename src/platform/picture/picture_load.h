// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Reads a picture file by name, afresh on every call.
#pragma once

#include <QImage>
#include <QString>

namespace platform {

// Largest decoded picture accepted, in megabytes, counted as drawn (four bytes a pixel): 32
// million pixels, some 5 800 × 5 800, whatever the file's depth or compression. A forged header
// must not reserve more, and a good big picture is not refused for its file's size.
inline constexpr int PictureAllocationLimitMb = 128;

// Returns the decoded picture, in the pixel format the file holds; a file of 0 bytes gives a
// null image. Throws ToolkitError with the text the error box shows:
//   "Unbekannte Bilddatei-Erweiterung (.ext)"  the name does not end in ".bmp" (any case)
//   "Kann Datei <name> nicht öffnen"           missing, unreadable, or not a regular file
//   "Stream-Read-Fehler "                      too short for its headers, colours or pixels,
//                                              or reading it failed
//   "Bitmap ist ungültig"                      not a Windows bitmap, one that cannot be decoded,
//                                              or a header claiming more pixels than it holds
//   "Bitmap ist zu groß"                       a good bitmap over the bound, or a bitmap file
//                                              larger than any picture within it needs
// The name is used as given: a bare name is looked up in the current directory.
QImage LoadPicture(const QString& fileName);

// A picture among the program's own resources, read by the reader of the named format alone
// ("bmp", "png", "ico"); null if it is missing or broken. Letting Qt guess the format (as
// QPixmap(name) does), or even naming it, makes Qt load every image plugin first (SVG, JPEG,
// ...), which delays the window's first frame and takes memory the game never uses.
QImage ReadImageResource(const QString& name, const char* format);

} // namespace platform
