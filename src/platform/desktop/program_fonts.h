// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The program's one font. The window's layout is made for a 13-pixel line of an 11-pixel font,
// which DejaVu Sans gives; a request for "Sans Serif" gets whatever the machine prefers (with
// KDE's fonts Noto Sans, whose line is 15 pixels). So the program takes its faces from a
// fontconfig configuration of its own, holding only the two faces of DejaVu Sans it draws with
// and fixed rendering settings: every window of the program, the help and the boxes too, looks
// the same whatever else the machine has installed or configured. Qt then also no longer reads
// every face of the machine when it first lays out text, which with thousands of fonts held up
// the first frame. The configuration is built on a thread of its own while the program
// connects to the display.
#pragma once

#include <QString>

#include <string>
#include <thread>

namespace platform {

// The family the program's widgets ask for.
inline const QString ProgramFontFamily = QStringLiteral("DejaVu Sans");

class ProgramFonts {
  public:
    // Starts building the configuration from the faces in the folder where fonts-dejavu-core
    // puts them, or in fontDir.
    ProgramFonts();
    explicit ProgramFonts(std::string fontDir);
    ~ProgramFonts();
    ProgramFonts(const ProgramFonts&) = delete;
    ProgramFonts& operator=(const ProgramFonts&) = delete;

    // Waits until the configuration is current; call before the first widget is made, so that
    // Qt's font database reads it rather than the machine's. True when the program's faces are
    // in use; false when they could not be read, and the machine's configuration is used.
    bool wait();

  private:
    std::thread thread_;
    bool own_ = false;
};

} // namespace platform
