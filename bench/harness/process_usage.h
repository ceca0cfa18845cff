// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// What a running program uses, read from /proc: its resident memory, and its threads' context
// switches and processor time over a spell.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>

namespace bench {

// VmRSS in MB; 0 if the process is gone.
double RssMb(pid_t pid);

struct Activity {
    double perSecond = 0;  // context switches of all threads
    double cpuPercent = 0; // of one core
    std::string woke;      // threads that woke, with their counts
};

// The program's activity over the next length.
Activity Measure(pid_t pid, std::chrono::milliseconds length);

} // namespace bench
