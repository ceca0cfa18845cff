// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Where a cue's sound comes from: the cue's own file, read within a bound, or else the
// freedesktop sound theme's bell.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Far above any real cue. A larger file plays the bell: converting one held the window
// for a long time, and some huge files crashed the converter.
constexpr std::size_t MaxCueFileBytes = 16 * 1024 * 1024;

// The bell's files to try in turn, along dataDirs in the form of XDG_DATA_DIRS; unset reads
// that variable, and empty means its default.
std::vector<std::string> BellPaths(const std::optional<std::string>& dataDirs);

} // namespace platform
