// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "harness/process_usage.h"

#include "harness/clock.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

namespace fs = std::filesystem;

namespace bench {

namespace {

struct Usage {
    long switches = 0;
    double cpuNs = 0;
    std::map<std::string, long> byThread;
    std::map<std::string, double> nsByThread;
};

// Adds up the counters of all threads listed under the process's task folder. If the folder cannot
// be opened, the loop does not run and the totals stay zero.
Usage ReadUsage(pid_t pid) {
    Usage u;
    const fs::path tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code error;
    for (const auto& task : fs::directory_iterator(tasks, error)) {
        std::string name;
        std::getline(std::ifstream(task.path() / "comm") >> std::ws, name);
        long n = 0;
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);) {
            // Matching at position 0 keeps the first name from being found inside the second; the
            // two counts are summed.
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
                line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) {
                n += std::stol(line.substr(line.find(':') + 1));
            }
        }
        double ns = 0;
        // The first number in schedstat is the thread's time on the processor, in nanoseconds.
        std::ifstream(task.path() / "schedstat") >> ns;
        u.switches += n;
        u.cpuNs += ns;
        // The thread id in the key keeps threads of the same name apart.
        u.byThread[name + "/" + task.path().filename().string()] = n;
        u.nsByThread[name + "/" + task.path().filename().string()] = ns;
    }
    return u;
}

} // namespace

// The kernel gives VmRSS in kB, so 2048 becomes 2. Without such a line the result is 0.
double RssMb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stod(line.substr(6)) / 1024.0;
        }
    }
    return 0;
}

// Takes the difference of two readings and divides by the time really elapsed, as the sleep may
// overrun. For example, 300 more switches in 1.5 s give 200 per second, and 30 ms of processor
// time give 2 percent.
Activity Measure(pid_t pid, std::chrono::milliseconds length) {
    const Usage a = ReadUsage(pid);
    const auto t0 = Clock::now();
    std::this_thread::sleep_for(length);
    const Usage b = ReadUsage(pid);
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    Activity w;
    w.perSecond = static_cast<double>(b.switches - a.switches) / s;
    w.cpuPercent = 100.0 * (b.cpuNs - a.cpuNs) / 1e9 / s;
    for (const auto& [name, n] : b.byThread) {
        const auto it = a.byThread.find(name);
        // A thread that appeared after the first reading counts from zero.
        const long d = n - (it == a.byThread.end() ? 0 : it->second);
        if (d > 0) {
            const auto ns = a.nsByThread.find(name);
            char cpu[32];
            std::snprintf(cpu, sizeof cpu, " (%.2f ms)",
                          (b.nsByThread.at(name) - (ns == a.nsByThread.end() ? 0 : ns->second)) /
                              1e6);
            w.woke += " " + name.substr(0, name.find('/')) + ":" + std::to_string(d) + cpu;
        }
    }
    return w;
}

} // namespace bench
