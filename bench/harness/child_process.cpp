// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "harness/child_process.h"

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace bench {

// The parent returns right after the fork, so a failed chdir or execv shows only as the child's
// exit status 127, and a failed fork as pid -1, which End ignores.
Child Spawn(const std::string& program, const std::vector<std::string>& args,
            const std::string& dir, const SoundSetting& sound) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    Child c;
    c.exec = Clock::now();
    c.pid = fork();
    if (c.pid == 0) {
        if (chdir(dir.c_str()) != 0) {
            _exit(127);
        }
        // An inherited SDL_AUDIODRIVER would pick the driver before the sound server is tried, so
        // it is removed here.
        if (!sound.pulseServer.empty()) {
            unsetenv("SDL_AUDIODRIVER");
            setenv("PULSE_SERVER", sound.pulseServer.c_str(), 1);
            setenv("HOME", sound.home.c_str(), 1);
            setenv("XDG_CONFIG_HOME", (sound.home + "/.config").c_str(), 1);
        } else {
            setenv("SDL_AUDIODRIVER", "dummy", 1);
        }
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        execv(program.c_str(), argv.data());
        // _exit skips the exit handlers and stdio buffers the child copied from the benchmark;
        // exit could run or flush them twice.
        _exit(127);
    }
    return c;
}

void End(const Child& c) {
    if (c.pid <= 0) {
        return;
    }
    kill(c.pid, SIGTERM);
    for (int i = 0; i < 800; ++i) {
        // WNOHANG makes this a poll that also reaps the child, leaving no zombie behind.
        if (waitpid(c.pid, nullptr, WNOHANG) == c.pid) {
            return;
        }
        std::this_thread::sleep_for(10ms);
    }
    kill(c.pid, SIGKILL);
    waitpid(c.pid, nullptr, 0);
}

std::string CopyToNewFolder(const std::string& dataDir) {
    // mkdtemp writes the name over the X's in place, so the pattern needs to be a writable string.
    std::string pattern = (fs::temp_directory_path() / "krimpo-bench-XXXXXX").string();
    const std::string dir = mkdtemp(pattern.data());
    for (const auto& e : fs::directory_iterator(dataDir)) {
        fs::copy_file(e.path(), fs::path(dir) / e.path().filename());
    }
    return dir;
}

SessionEnd::~SessionEnd() {
    // The program is ended first, so that it is no longer using the folder when that is removed.
    End(c);
    fs::remove_all(dir);
}

} // namespace bench
