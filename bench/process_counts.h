// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The cue probe's processes: started as clients of the private server, ended, and their
// wake-ups and processor time counted.
#pragma once

#include "cue_probe_common.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace cueprobe {

namespace fs = std::filesystem;

// ---- processes ---------------------------------------------------------------------------

inline std::string home; // the clients' own home, for libpulse's cookie

inline pid_t Spawn(const std::vector<std::string>& argv, const std::string& dir,
                   const std::string& address, int* toChild = nullptr) {
    int fds[2] = {-1, -1};
    // Made before the fork, so that parent and child share the pipe.
    if (toChild != nullptr && pipe(fds) != 0) {
        return -1;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        if (toChild != nullptr) {
            // The read end becomes the child's stdin. Its copy of the write end is closed, or it
            // would never see end of file when the parent closes its own.
            dup2(fds[0], 0);
            close(fds[1]);
        }
        // Done before execv, so a relative argv[0] is looked up from dir. _exit leaves the
        // parent's copied stdio buffers and exit handlers alone.
        if (chdir(dir.c_str()) != 0) {
            _exit(127);
        }
        unsetenv("SDL_AUDIODRIVER");
        setenv("PULSE_SERVER", address.c_str(), 1);
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (home + "/run").c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        std::vector<char*> args;
        for (const auto& a : argv) {
            args.push_back(const_cast<char*>(a.c_str()));
        }
        // execv finds the end of the arguments by this null.
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    if (toChild != nullptr) {
        // The parent keeps just the write end, which the caller then owns and closes to end the
        // child's input.
        close(fds[0]);
        *toChild = fds[1];
    }
    return pid;
}

inline void End(pid_t pid) {
    kill(pid, SIGKILL);
    // Reaps the child, which would otherwise stay as a zombie; SIGKILL cannot be caught, so the
    // wait does not depend on its cooperation.
    waitpid(pid, nullptr, 0);
}

inline long Switches(pid_t pid) {
    long total = 0;
    // With the error code, a process that is gone gives an empty listing and a total of 0 instead
    // of an exception.
    std::error_code e;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", e)) {
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);) {
            // Matches both the voluntary and the nonvoluntary line, so the total holds both kinds
            // of switch.
            if (line.find("ctxt_switches:") != std::string::npos) {
                total += std::stol(line.substr(line.find(':') + 1));
            }
        }
    }
    return total;
}

// Processor time of all the process's threads, from the scheduler's own count.
inline double CpuMs(pid_t pid) {
    double ns = 0;
    std::error_code e;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", e)) {
        std::ifstream stat(task.path() / "schedstat");
        double run = 0;
        // The first field is the time spent running, in nanoseconds; the others are left unread.
        stat >> run;
        ns += run;
    }
    return ns / 1e6;
}

// The caller fills pids, then calls start() and stop() in that order. before and cpu run parallel
// to pids, so the list must not change in between, and stop() needs at least one entry.
struct Counts {
    std::vector<pid_t> pids;
    std::vector<long> before;
    std::vector<double> cpu;
    Clock::time_point at;
    void start() {
        before.clear();
        cpu.clear();
        for (pid_t p : pids) {
            before.push_back(Switches(p));
            cpu.push_back(CpuMs(p));
        }
        // Stamped after the counts are read, as stop() stamps before reading them, so the time
        // spent in /proc stays out of the span.
        at = Clock::now();
    }
    // Per second: wake-ups of each process, and the first's processor share in percent.
    std::string stop(double* firstRate = nullptr, double* firstCpu = nullptr,
                     double* restRate = nullptr) {
        const double s = Ms(Clock::now() - at) / 1000;
        std::string out;
        double rest = 0;
        for (std::size_t i = 0; i < pids.size(); ++i) {
            // From 1200 to 1500 switches in 2 s is 150.0/s.
            const double rate = (Switches(pids[i]) - before[i]) / s;
            char buf[64];
            std::snprintf(buf, sizeof buf, "%s%.1f/s", i == 0 ? "" : " + ", rate);
            out += buf;
            if (i == 0 && firstRate != nullptr) {
                *firstRate = rate;
            }
            if (i > 0) {
                rest += rate;
            }
        }
        // Milliseconds used over s * 1000 elapsed, times 100, is a division by s * 10: 50 ms in 2
        // s is 2.50 %. The member needs this->, as the local cpu already hides it here.
        const double cpu = (CpuMs(pids[0]) - this->cpu[0]) / (s * 10);
        char buf[64];
        std::snprintf(buf, sizeof buf, ", %.2f %% cpu", cpu);
        if (firstCpu != nullptr) {
            *firstCpu = cpu;
        }
        if (restRate != nullptr) {
            *restRate = rest;
        }
        return out + buf;
    }
};

} // namespace cueprobe
