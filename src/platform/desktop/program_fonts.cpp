// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/desktop/program_fonts.h"

#include <fontconfig/fontconfig.h>

namespace platform {

namespace {

// The faces: the regular one for the window, the boxes and the help's text, the bold one for
// the help's headings.
constexpr const char* Faces[] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"};

// The settings Debian's defaults give DejaVu Sans, fixed rather than left to the machine's and
// the user's fontconfig files. Qt takes the desktop's Xft settings only where the match leaves
// a setting out, so naming every one also keeps those out.
constexpr char Rendering[] = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <match target="font">
    <edit name="antialias" mode="assign"><bool>true</bool></edit>
    <edit name="hinting" mode="assign"><bool>true</bool></edit>
    <edit name="hintstyle" mode="assign"><const>hintslight</const></edit>
    <edit name="autohint" mode="assign"><bool>false</bool></edit>
    <edit name="rgba" mode="assign"><const>none</const></edit>
    <edit name="lcdfilter" mode="assign"><const>lcddefault</const></edit>
    <edit name="embeddedbitmap" mode="assign"><bool>false</bool></edit>
  </match>
</fontconfig>
)";

// Makes a configuration of the faces current; false, with nothing changed, if a face cannot be
// read.
bool UseOwnConfiguration(const std::string& fontDir) {
    FcConfig* config = FcConfigCreate();
    bool ok = config != nullptr &&
              FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(Rendering),
                                             FcTrue) &&
              FcConfigBuildFonts(config);
    for (const char* face : Faces) {
        const std::string file = fontDir + "/" + face;
        // Application fonts: read from the file itself, neither cached nor written anywhere.
        ok = ok && FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(file.c_str()));
    }
    // FcConfigAppFontAddFile accepts a file it finds no face in.
    const FcFontSet* added = ok ? FcConfigGetFonts(config, FcSetApplication) : nullptr;
    ok = added != nullptr && added->nfont == static_cast<int>(std::size(Faces)) &&
         FcConfigSetCurrent(config);
    if (config != nullptr) {
        FcConfigDestroy(config); // the current configuration holds a reference of its own
    }
    return ok;
}

} // namespace

ProgramFonts::ProgramFonts() : ProgramFonts(KRIMPO_FONT_DIR) {}

ProgramFonts::ProgramFonts(std::string fontDir)
    : thread_([this, dir = std::move(fontDir)] {
          // fontconfig is thread-safe; without the faces the machine's configuration is read
          // here instead, as Qt would read it at the first text.
          own_ = UseOwnConfiguration(dir);
          if (!own_) {
              FcInit();
          }
      }) {}

ProgramFonts::~ProgramFonts() {
    wait();
}

bool ProgramFonts::wait() {
    if (thread_.joinable()) {
        thread_.join();
    }
    return own_;
}

} // namespace platform
