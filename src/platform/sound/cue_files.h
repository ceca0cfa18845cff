// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Where a cue's sound comes from, for every sound service alike: the cue's own file, read
// within a bound and decoded, or else the freedesktop sound theme's bell.
#pragma once

#include "platform/sound/cue_decoder.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Far above any real cue; the decoder bounds the sound's length on its own. A larger file
// plays the bell without being read.
constexpr std::size_t MaxCueFileBytes = 16 * 1024 * 1024;

struct CueSound {
    std::unique_ptr<CueDecoder> decoder; // none: neither the file nor any bell plays
    bool own = false;                    // the named file's sound, not the bell's
};

// The named file read within MaxCueFileBytes and decoded, else the first bell along dataDirs
// (in the form of XDG_DATA_DIRS; unset reads that variable) that decodes. Reads the disk:
// not for the GUI thread.
CueSound ReadCue(const std::string& path, const std::optional<std::string>& dataDirs);

// Whether a regular file within the bound is there, without reading it: what a service that
// reads its cues on a thread of its own can tell at once.
bool CueFileThere(const std::string& path);

// The bell's files to try in turn, along dataDirs in the form of XDG_DATA_DIRS; unset reads
// that variable, and empty means its default.
std::vector<std::string> BellPaths(const std::optional<std::string>& dataDirs);

} // namespace platform
