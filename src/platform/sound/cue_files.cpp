// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/sound/cue_files.h"

#include "platform/files/runtime_file.h"

#include <cstdlib>
#include <string_view>
#include <utility>

#include <sys/stat.h>

namespace platform {

namespace {

// Null stands for a failed read and for bytes the decoder won't open alike, so ReadCue simply
// moves on to its next candidate.
std::unique_ptr<CueDecoder> Decode(const std::string& path) {
    RuntimeFile file = ReadRuntimeFile(path, MaxCueFileBytes);
    if (file.status != RuntimeFile::Status::Ok) {
        return nullptr;
    }
    return CueDecoder::Open(std::move(file.bytes));
}

} // namespace

CueSound ReadCue(const std::string& path, const std::optional<std::string>& dataDirs) {
    if (auto decoder = Decode(path)) {
        return {std::move(decoder), true};
    }
    for (const std::string& bell : BellPaths(dataDirs)) {
        if (auto decoder = Decode(bell)) {
            return {std::move(decoder), false};
        }
    }
    return {};
}

bool CueFileThere(const std::string& path) {
    struct stat info {};
    // stat must succeed before info is read. It follows symbolic links, so a link to a regular
    // file counts, and a file of exactly the bound passes.
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           static_cast<unsigned long long>(info.st_size) <= MaxCueFileBytes;
}

std::vector<std::string> BellPaths(const std::optional<std::string>& dataDirs) {
    std::string dirs;
    // A given but empty value skips the environment and goes straight to the default below.
    if (dataDirs) {
        dirs = *dataDirs;
    } else if (const char* env = std::getenv("XDG_DATA_DIRS"); env != nullptr) {
        dirs = env;
    }
    if (dirs.empty()) {
        dirs = "/usr/local/share:/usr/share";
    }
    std::vector<std::string> paths;
    // A view into dirs, which must stay unchanged until the loop ends.
    std::string_view rest = dirs;
    while (!rest.empty()) {
        const auto colon = rest.find(':');
        // Without a colon the count is npos, which takes the whole last entry. "/a:b::/c" yields
        // three paths under /a, skips "b" and the empty entry, then yields three under /c.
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
