// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Times the real program's dial presses on the SDL path with a laser.wav of the caller's, from
// outside, in an X server: each press (XTest) until the dial's new picture is on screen, which
// it is only once the handler has handed its cue over and reached its pause. A WAV whose size
// says little about its length must not hold the window. Also the program's peak resident
// memory, and how it ended (a sanitizer build's abort shows there).
//
//   sdl_press_bench GAME DATA_DIR LASER_WAV [PRESSES [DRIVER]]          with DISPLAY set
//     DRIVER: SDL_AUDIODRIVER for the game, dummy (the default) or pulseaudio, the latter to
//     a private PulseAudio server. The game runs on a copy of DATA_DIR, with a private home.
#include "harness/clock.h"
#include "harness/expected_pixels.h"
#include "harness/x_server.h"

#include "support/controls.h"
#include "support/sound_server.h"

#include <QImage>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace bench;
using namespace std::chrono_literals;

namespace {

constexpr int W = controls::Client.width(), H = controls::Client.height();

// A /proc/PID/status field in kB, or -1.
long StatusKb(pid_t pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field + ":", 0) == 0) {
            return std::atol(line.substr(field.size() + 1).c_str());
        }
    }
    return -1;
}

// The dial's picture of a digit, without its top row, which the banner covers.
std::vector<uint32_t> DialPicture(const std::string& data, int digit, int& w, int& h) {
    const QImage image =
        QImage(QString::fromStdString(data + "/N" + std::to_string(digit) + ".bmp"), "BMP")
            .convertToFormat(QImage::Format_RGB32);
    w = image.width();
    h = image.height();
    std::vector<uint32_t> pixels;
    for (int y = 1; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            pixels.push_back(image.pixel(x, y) & 0xFFFFFF);
        }
    }
    return pixels;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: sdl_press_bench GAME DATA_DIR LASER_WAV [PRESSES [DRIVER]]\n");
        return 2;
    }
    const std::string game = fs::absolute(argv[1]).string();
    const std::string data = fs::absolute(argv[2]).string();
    const std::string laser = fs::absolute(argv[3]).string();
    const int presses = argc > 4 ? std::max(1, std::atoi(argv[4])) : 12;
    const std::string driver = argc > 5 ? argv[5] : "dummy";

    std::string pattern = (fs::temp_directory_path() / "krimpo-sdl-XXXXXX").string();
    const std::string root = mkdtemp(pattern.data());
    const std::string dir = root + "/data", home = root + "/home";
    fs::create_directories(dir);
    for (const auto& e : fs::directory_iterator(data)) {
        fs::copy_file(e.path(), fs::path(dir) / e.path().filename());
    }
    fs::copy_file(laser, dir + "/laser.wav", fs::copy_options::overwrite_existing);
    for (const char* sub : {"", "/.config", "/.local/share", "/.cache", "/run"}) {
        fs::create_directories(home + sub);
    }
    fs::permissions(home + "/run", fs::perms::owner_all);
    std::unique_ptr<testsupport::SoundServer> server;
    if (driver == "pulseaudio") {
        server = std::make_unique<testsupport::SoundServer>(
            root + "/server", testsupport::SoundServer::Kind::PulseAudio);
        if (!server->why().empty()) {
            std::fprintf(stderr, "bench: %s\n", server->why().c_str());
            return 1;
        }
    }
    char load[64] = "";
    std::ifstream("/proc/loadavg").getline(load, sizeof load);
    std::printf("laser.wav %s (%ju bytes), SDL_AUDIODRIVER=%s, load %s\n", laser.c_str(),
                static_cast<uintmax_t>(fs::file_size(laser)), driver.c_str(), load);

    const std::string log = root + "/game.log";
    const auto exec = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) {
            _exit(127);
        }
        const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 2);
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
        setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
        setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (home + "/run").c_str(), 1);
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
        setenv("SDL_AUDIODRIVER", driver.c_str(), 1);
        if (server) {
            setenv("PULSE_SERVER", server->address().c_str(), 1);
        }
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        execl(game.c_str(), game.c_str(), nullptr);
        _exit(127);
    }

    X x;
    xcb_window_t win = 0;
    while (win == 0 && Clock::now() < exec + 10s) {
        win = x.find(W, H);
        std::this_thread::sleep_for(1ms);
    }
    int pressesOver100 = 0, timed = 0;
    double worst = 0;
    if (win == 0) {
        std::printf("the window never showed\n");
    } else {
        std::this_thread::sleep_until(exec + 1500ms);
        x.press(win, controls::ButtonPress(controls::StartButton), 50ms);
        // hotclik, next three times, saloon.
        std::this_thread::sleep_for(3500ms);
        int digits[3] = {0, 0, 0};
        for (int i = 0; i < presses; ++i) {
            const int dial = i % 3;
            digits[dial] = (digits[dial] + 1) % 10;
            int pw = 0, ph = 0;
            const auto pixels = DialPicture(data, digits[dial], pw, ph);
            const QPoint at = controls::Dial(dial);
            ExpectedPixels picture(at.x(), at.y() + 1, pw, ph - 1, pixels);
            picture.sampleChangesFrom(x.grab(win, at.x(), at.y() + 1, pw, ph - 1));
            const auto pressed = x.press(win, controls::DialPress(dial), 100ms);
            double shown = -1;
            while (Clock::now() < pressed + 30s) {
                const auto polled = Clock::now();
                if (picture.shown(x, win)) {
                    shown = Ms(polled - pressed);
                    break;
                }
                std::this_thread::sleep_for(200us);
            }
            ++timed;
            worst = std::max(worst, shown < 0 ? 30000.0 : shown);
            pressesOver100 += shown < 0 || shown > 100 ? 1 : 0;
            std::printf("press %2d on dial %d: picture %.2f ms, RSS %ld kB\n", i + 1, dial, shown,
                        StatusKb(pid, "VmRSS"));
            std::fflush(stdout);
            // Past the handler's 1 s pause.
            std::this_thread::sleep_until(pressed + 1600ms);
        }
    }
    const long peak = StatusKb(pid, "VmHWM");
    kill(pid, SIGTERM);
    int status = 0;
    bool ended = false;
    for (int i = 0; i < 1000 && !ended; ++i) {
        ended = waitpid(pid, &status, WNOHANG) == pid;
        std::this_thread::sleep_for(10ms);
    }
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    std::string how = WIFEXITED(status)     ? "exit " + std::to_string(WEXITSTATUS(status))
                      : WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                                            : "?";
    std::ifstream logFile(log);
    std::string line, sanitizer;
    for (; std::getline(logFile, line);) {
        if (line.find("Sanitizer") != std::string::npos ||
            line.find("runtime error") != std::string::npos) {
            sanitizer += "  " + line + "\n";
        }
    }
    std::ifstream("/proc/loadavg").getline(load, sizeof load);
    std::printf("presses over 100 ms: %d of %d, worst %.2f ms; peak RSS %.1f MB; the game ended "
                "with %s after SIGTERM; load %s\n%s",
                pressesOver100, timed, worst, peak / 1024.0, how.c_str(), load,
                sanitizer.empty() ? "no sanitizer report\n" : sanitizer.c_str());
    server.reset();
    fs::remove_all(root);
    return 0;
}
