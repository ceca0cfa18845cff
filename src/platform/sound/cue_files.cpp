// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/sound/cue_files.h"

#include <cstdlib>
#include <string_view>

namespace platform {

std::vector<std::string> BellPaths(const std::optional<std::string>& dataDirs) {
    std::string dirs;
    if (dataDirs) {
        dirs = *dataDirs;
    } else if (const char* env = std::getenv("XDG_DATA_DIRS"); env != nullptr) {
        dirs = env;
    }
    if (dirs.empty()) {
        dirs = "/usr/local/share:/usr/share";
    }
    std::vector<std::string> paths;
    std::string_view rest = dirs;
    while (!rest.empty()) {
        const auto colon = rest.find(':');
        const std::string_view dir = rest.substr(0, colon);
        rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
        // Relative entries do not count.
        if (dir.empty() || dir.front() != '/') {
            continue;
        }
        for (const char* ext : {".oga", ".ogg", ".wav"}) {
            paths.push_back(std::string(dir) + "/sounds/freedesktop/stereo/bell" + ext);
        }
    }
    return paths;
}

} // namespace platform
