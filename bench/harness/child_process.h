// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// A measured program: started in a folder of its own with the environment the benchmark gives
// it, and ended however a session returns.
#pragma once

#include "harness/clock.h"

#include <sys/types.h>

#include <string>
#include <vector>

namespace bench {

struct Child {
    pid_t pid = -1;
    Clock::time_point exec;
};

// Where the program's sounds go: SDL's dummy driver, or a private sound server (its address)
// with a home of the program's own for libpulse's cookie.
struct SoundSetting {
    std::string pulseServer;
    std::string home;
};

// Starts the program with args in dir, on X (QT_QPA_PLATFORM=xcb); exec is the time of the fork.
Child Spawn(const std::string& program, const std::vector<std::string>& args,
            const std::string& dir, const SoundSetting& sound);

// SIGTERM, and SIGKILL if it has not ended within 8 s.
void End(const Child& c);

// A new folder holding a copy of every file of dataDir.
std::string CopyToNewFolder(const std::string& dataDir);

// Ends a session's program and removes its folder, however the session returns.
struct SessionEnd {
    const Child& c;
    const std::string& dir;
    ~SessionEnd();
};

} // namespace bench
