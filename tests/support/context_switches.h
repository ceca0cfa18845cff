// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Wake-ups, counted as the context switches the kernel records for a process's threads.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace testsupport {

// All threads of the process (0: this one), or all but its main thread.
inline long ContextSwitches(pid_t pid = 0, bool mainThreadToo = true) {
    const std::string id = std::to_string(pid == 0 ? ::getpid() : pid);
    long total = 0;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + id + "/task", error)) {
        if (!mainThreadToo && task.path().filename() == id) {
            continue;
        }
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);) {
            if (line.find("ctxt_switches:") != std::string::npos) {
                total += std::stol(line.substr(line.find(':') + 1));
            }
        }
    }
    return total;
}

} // namespace testsupport
