// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Times the game's cues from outside, at the monitor of a private sound server's null sink,
// from an XTest press, side by side with two small reference clients: one that keeps a corked
// stream and writes the whole cue when asked (press to sound), and one that writes the whole
// cue into one large buffer (wake-ups while a cue plays). Every cue file is a tone of its own
// level, so the recording tells which cue sounded, when, how long and with what gaps.
//
//   cue_probe GAME KIND SCENARIO [TRIALS]      with DISPLAY set; KIND pipewire or pulseaudio
//     start      Starten 0.2 s after the window maps: hotclik, next x 3, saloon (timed from
//                the release, where a button clicks)
//     cut        the same with a hotclik of 3 s, which the first next cuts off at 500 ms,
//                after it has gone on to the long buffer
//     restart    the server killed and started again; a dial press 0.5 s after it is back
//                (KRIMPO_PROBE_BACK_MS: another time)
//     restart-ref  the same with the kept-corked reference client in the game's place
//     latency    dial presses after the quiet spell: press to sound, wake-ups in the quiet
//     cold       Starten with the sink asleep, heard from a recording started at the press
//     wake       wake-ups and processor time while a long saloon plays (no recording)
//     ref        both reference clients: press to sound after a quiet spell, wake-ups
//   cue_probe --ref-corked FILE | --ref-large FILE     the reference clients themselves
#include "cue_probe_common.h"
#include "harness/x_server.h"
#include "monitor_recorder.h"
#include "process_counts.h"
#include "reference_client.h"
#include "support/controls.h"
#include "support/sound_server.h"

#include <pulse/error.h>
#include <pulse/pulseaudio.h>
#include <pulse/simple.h>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

using namespace cueprobe;
using bench::X;

std::string Tone(int16_t level, int ms) {
    const uint32_t frames = static_cast<uint32_t>(Rate / 1000 * ms);
    const uint32_t bytes = frames * 4;
    std::string out = "RIFF";
    auto le = [&](uint32_t v, int n) {
        for (int i = 0; i < n; ++i) {
            out += static_cast<char>((v >> (8 * i)) & 0xFF);
        }
    };
    le(36 + bytes, 4);
    out += "WAVEfmt ";
    le(16, 4);
    le(1, 2);
    le(2, 2);
    le(Rate, 4);
    le(Rate * 4, 4);
    le(4, 2);
    le(16, 2);
    out += "data";
    le(bytes, 4);
    for (uint32_t i = 0; i < frames * 2; ++i) {
        le(static_cast<uint16_t>(level), 2);
    }
    return out;
}

struct CueTone {
    const char* name;
    int16_t level;
    int ms;
};
// saloon is long so that the wake-ups while a cue plays are counted inside one.
CueTone Tones[] = {{"hotclik", 2000, 300}, {"next", 4000, 200},   {"saloon", 6000, 3000},
                   {"laser", 8000, 300},   {"error", 10000, 300}, {"hiscore", 12000, 3000},
                   {"boo", 14000, 300},    {"exit", 16000, 300}};

const char* NameOf(int16_t level) {
    for (const auto& t : Tones) {
        if (t.level == level) {
            return t.name;
        }
    }
    return "?";
}

std::string Describe(const std::vector<Recorder::Cue>& cues) {
    std::string out;
    for (const auto& c : cues) {
        char buf[160];
        std::snprintf(buf, sizeof buf, "%s@%.1f+%.0fms%s ", NameOf(c.level), c.onset,
                      c.frames * 1000.0 / Rate,
                      c.gaps ? (" GAPS " + std::to_string(c.gaps) + " max " +
                                std::to_string(c.longestGap).substr(0, 4))
                                   .c_str()
                             : "");
        out += buf;
    }
    return out;
}

bool cutOff = false;
int gapsSeen = 0, cuesSeen = 0;
void CountGaps(const std::vector<Recorder::Cue>& cues) {
    for (const auto& c : cues) {
        ++cuesSeen;
        gapsSeen += c.gaps > 0 ? 1 : 0;
    }
}

// KRIMPO_PROBE_REAL_CUES set: the game's own cue files (for its processor time: they are at
// another rate than the stream's), which the recording cannot tell apart.
const bool realCues = std::getenv("KRIMPO_PROBE_REAL_CUES") != nullptr;

std::string MakeFolder() {
    std::string pattern = (fs::temp_directory_path() / "cue-probe-XXXXXX").string();
    const std::string dir = mkdtemp(pattern.data());
    for (const auto& t : Tones) {
        if (!realCues) {
            std::ofstream(dir + "/" + t.name + ".wav", std::ios::binary) << Tone(t.level, t.ms);
        }
    }
    for (const auto& e : fs::directory_iterator(KRIMPO_DATA_DIR)) {
        if (realCues || e.path().extension() != ".wav") {
            fs::copy_file(e.path(), fs::path(dir) / e.path().filename());
        }
    }
    return dir;
}

xcb_window_t WaitWindow(X& x) {
    const auto end = Clock::now() + 10s;
    while (Clock::now() < end) {
        if (const auto w = x.find(controls::Client.width(), controls::Client.height())) {
            return w;
        }
        std::this_thread::sleep_for(1ms);
    }
    return 0;
}

struct Probe {
    std::string game, kind;
    std::unique_ptr<testsupport::SoundServer> server;
    std::string root;

    std::vector<pid_t> serverPids() { return server->pids(); }

    // The game, started in a folder of tone files; returns its window.
    std::pair<pid_t, xcb_window_t> startGame(X& x, const std::string& dir,
                                             Clock::time_point* mapped) {
        const auto exec = Clock::now();
        const pid_t pid = Spawn({game}, dir, server->address());
        const xcb_window_t win = WaitWindow(x);
        *mapped = Clock::now();
        std::printf("exec to window mapped: %.1f ms\n", Ms(*mapped - exec));
        return {pid, win};
    }

    // Starten 0.2 s after the window maps.
    void start(int trials) {
        X x;
        int good = 0;
        for (int i = 0; i < trials; ++i) {
            const std::string dir = MakeFolder();
            Recorder ears(server->address());
            Clock::time_point mapped;
            const auto [pid, win] = startGame(x, dir, &mapped);
            std::this_thread::sleep_until(mapped + 200ms);
            // Timed from the release, where a button clicks; the press came a round trip
            // before it.
            Clock::time_point at;
            const auto pressed =
                x.press(win, controls::ButtonPress(controls::StartButton), 50ms, &at);
            std::this_thread::sleep_until(at + 2600ms);
            const auto cues = ears.cues(at);
            std::printf("press to release %.1f ms\n", Ms(at - pressed));
            End(pid);
            fs::remove_all(dir);
            CountGaps(cues);
            // hotclik whole, its onset within 10 ms; next x 3 at 500 ms (each cut at most by
            // the next); saloon.
            // With a long hotclik ("cut"), the first next cuts it off: it sounds until then.
            const double hotclik = cutOff ? 500 : 300;
            bool ok = cues.size() == 5 && cues[0].level == 2000 && cues[0].onset < 10 &&
                      cues[0].frames >= Rate * (hotclik - 5) / 1000 && cues[4].level == 6000;
            // Cut off where the next starts: neither over it nor with a gap before it.
            if (ok && cutOff) {
                ok = std::abs(cues[0].onset + cues[0].frames * 1000.0 / Rate - cues[1].onset) < 3;
            } else if (ok) {
                ok = cues[0].frames <= Rate * (hotclik + 1) / 1000;
            }
            for (int n = 1; ok && n <= 3; ++n) {
                ok = cues[n].level == 4000 && cues[n].frames >= Rate * 195 / 1000 &&
                     std::abs(cues[n].onset - cues[0].onset - 500.0 * n) < 40;
            }
            for (const auto& c : cues) {
                ok = ok && c.gaps == 0;
            }
            good += ok ? 1 : 0;
            std::printf("start %2d: %s %s\n", i + 1, ok ? "ok  " : "FAIL", Describe(cues).c_str());
            std::fflush(stdout);
        }
        std::printf("start: %d of %d right\n", good, trials);
    }

    // After a first game start, the server is killed and started again; a dial press 0.5 s
    // after it answers again. With `reference`, the kept-corked reference client in the
    // game's place, connected as soon as the server answers, told to play 0.5 s after.
    void restart(int trials, bool reference, const std::string& self) {
        X x;
        const std::string dir = MakeFolder();
        Clock::time_point mapped;
        const auto [pid, win] = startGame(x, dir, &mapped);
        std::this_thread::sleep_until(mapped + 1s);
        x.press(win, controls::ButtonPress(controls::StartButton), 50ms);
        std::this_thread::sleep_for(3s);
        if (reference) {
            End(pid);
        }
        // How long the server has been back at the press: 0.5 s unless
        // KRIMPO_PROBE_BACK_MS says otherwise.
        const char* backMs = std::getenv("KRIMPO_PROBE_BACK_MS");
        const auto backFor = std::chrono::milliseconds(backMs ? std::atoi(backMs) : 500);
        int good = 0;
        for (int i = 0; i < trials; ++i) {
            if (!server->restart()) {
                std::printf("restart: %s\n", server->why().c_str());
                return;
            }
            const auto back = Clock::now();
            int toRef = -1;
            const pid_t ref = reference ? Spawn({self, "--ref-corked", dir + "/laser.wav"}, dir,
                                                server->address(), &toRef)
                                        : -1;
            // A fresh PulseAudio null sink renders nothing for its first ~2 s (its first block),
            // so on PulseAudio this hears the cue late or in part whatever the game does.
            auto ears = std::make_unique<Recorder>(server->address(), false);
            std::this_thread::sleep_until(back + backFor);
            const bool recording = ears->frames() > 0;
            Clock::time_point at;
            if (reference) {
                at = Clock::now();
                [[maybe_unused]] auto n = write(toRef, "play\n", 5);
            } else {
                at = x.press(win, controls::DialPress(i % 3), 50ms);
            }
            std::this_thread::sleep_for(1500ms);
            const auto cues = ears->cues(at);
            CountGaps(cues);
            const bool ok = cues.size() == 1 && cues[0].level == 8000 &&
                            cues[0].frames >= Rate * 295 / 1000 && cues[0].gaps == 0;
            good += ok ? 1 : 0;
            std::printf("restart %2d%s: %s back %.0f ms before the press%s: %s\n", i + 1,
                        reference ? " (reference)" : "", ok ? "ok  " : "FAIL", Ms(at - back),
                        recording ? "" : " (not yet recording)", Describe(cues).c_str());
            std::fflush(stdout);
            if (reference) {
                close(toRef);
                End(ref);
            }
        }
        std::printf("restart: %d of %d heard\n", good, trials);
        if (!reference) {
            End(pid);
        }
        fs::remove_all(dir);
    }

    // Dial presses after the quiet spell: press to sound, and wake-ups in the quiet after.
    void latency(int trials) {
        X x;
        const std::string dir = MakeFolder();
        Clock::time_point mapped;
        const auto [pid, win] = startGame(x, dir, &mapped);
        std::this_thread::sleep_until(mapped + 1s);
        x.press(win, controls::ButtonPress(controls::StartButton), 50ms);
        std::this_thread::sleep_for(6s);
        std::vector<double> onsets;
        for (int i = 0; i < trials; ++i) {
            double quiet = 0, quietServer = 0;
            {
                Counts c;
                c.pids = {pid};
                for (pid_t p : serverPids()) {
                    c.pids.push_back(p);
                }
                c.start();
                std::this_thread::sleep_for(1500ms);
                const std::string s = c.stop(&quiet, nullptr, &quietServer);
                std::printf("quiet before press %2d: %s\n", i + 1, s.c_str());
            }
            auto ears = std::make_unique<Recorder>(server->address());
            const auto at = x.press(win, controls::DialPress(i % 3), 50ms);
            std::this_thread::sleep_for(800ms);
            const auto cues = ears->cues(at);
            ears.reset();
            CountGaps(cues);
            if (!cues.empty()) {
                onsets.push_back(cues[0].onset);
            }
            std::printf("latency %2d: %s\n", i + 1, Describe(cues).c_str());
            std::fflush(stdout);
            std::this_thread::sleep_for(7s);
        }
        Summary("press to sound (ms)", onsets);
        End(pid);
        fs::remove_all(dir);
    }

    // Starten with the sink asleep (no recording before the press), heard from a recording
    // started right after it.
    void cold(int trials) {
        X x;
        for (int i = 0; i < trials; ++i) {
            const std::string dir = MakeFolder();
            Clock::time_point mapped;
            const auto [pid, win] = startGame(x, dir, &mapped);
            std::this_thread::sleep_until(mapped + 3s);
            const auto at = x.press(win, controls::ButtonPress(controls::StartButton), 50ms);
            Recorder ears(server->address(), false);
            std::this_thread::sleep_until(at + 2600ms);
            const auto cues = ears.cues(at);
            CountGaps(cues);
            std::printf("cold %2d: %s\n", i + 1, Describe(cues).c_str());
            std::fflush(stdout);
            End(pid);
            fs::remove_all(dir);
        }
    }

    // Wake-ups and processor time while the long saloon plays, without a recording.
    void wake(int trials) {
        X x;
        for (int i = 0; i < trials; ++i) {
            const std::string dir = MakeFolder();
            Clock::time_point mapped;
            const auto [pid, win] = startGame(x, dir, &mapped);
            std::this_thread::sleep_until(mapped + 3s);
            const auto at = x.press(win, controls::ButtonPress(controls::StartButton), 50ms);
            std::this_thread::sleep_until(at + 2500ms);
            Counts c;
            c.pids = {pid};
            for (pid_t p : serverPids()) {
                c.pids.push_back(p);
            }
            c.start();
            std::this_thread::sleep_until(at + 4500ms);
            std::printf("wake %2d: game + servers %s\n", i + 1, c.stop().c_str());
            std::fflush(stdout);
            End(pid);
            fs::remove_all(dir);
        }
    }

    // The reference clients, the same way.
    void reference(int trials, const std::string& self) {
        const std::string dir = MakeFolder();
        for (const char* which : {"--ref-corked", "--ref-large"}) {
            int toChild = -1;
            const pid_t pid =
                Spawn({self, which, dir + "/saloon.wav"}, dir, server->address(), &toChild);
            std::this_thread::sleep_for(1500ms);
            std::vector<double> onsets;
            for (int i = 0; i < trials; ++i) {
                std::this_thread::sleep_for(6s);
                auto ears = std::make_unique<Recorder>(server->address());
                const auto at = Clock::now();
                [[maybe_unused]] auto n = write(toChild, "play\n", 5);
                std::this_thread::sleep_for(500ms);
                Counts c;
                c.pids = {pid};
                for (pid_t p : serverPids()) {
                    c.pids.push_back(p);
                }
                if (i % 2 == 1) {
                    ears.reset(); // wake-ups without the recording
                }
                c.start();
                std::this_thread::sleep_for(2000ms);
                const std::string w = c.stop();
                if (ears) {
                    const auto cues = ears->cues(at);
                    if (!cues.empty()) {
                        onsets.push_back(cues[0].onset);
                    }
                    std::printf("%s %2d: %s\n", which + 2, i + 1, Describe(cues).c_str());
                } else {
                    std::printf("%s %2d: wake-ups while playing: ref + servers %s\n", which + 2,
                                i + 1, w.c_str());
                }
                std::fflush(stdout);
            }
            Summary((std::string(which + 2) + " press to sound (ms)").c_str(), onsets);
            close(toChild);
            End(pid);
        }
        fs::remove_all(dir);
    }

    static void Summary(const char* what, std::vector<double> v) {
        if (v.empty()) {
            std::printf("%s: none\n", what);
            return;
        }
        std::sort(v.begin(), v.end());
        std::printf("%s: min %.2f median %.2f max %.2f (n %zu)\n", what, v.front(), v[v.size() / 2],
                    v.back(), v.size());
    }
};

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--ref-corked") == 0) {
        return RefClient().run(argv[2], false);
    }
    if (argc == 3 && std::strcmp(argv[1], "--ref-large") == 0) {
        return RefClient().run(argv[2], true);
    }
    if (argc < 4) {
        std::fprintf(stderr, "usage: cue_probe GAME KIND SCENARIO [TRIALS]\n");
        return 2;
    }
    std::signal(SIGPIPE, SIG_IGN);
    Probe p;
    p.game = fs::absolute(argv[1]).string();
    p.kind = argv[2];
    std::string pattern = (fs::temp_directory_path() / "cue-probe-srv-XXXXXX").string();
    p.root = mkdtemp(pattern.data());
    home = p.root + "/client";
    fs::create_directories(home + "/run");
    fs::permissions(home + "/run", fs::perms::owner_all);
    p.server = std::make_unique<testsupport::SoundServer>(
        p.root + "/server", p.kind == "pulseaudio" ? testsupport::SoundServer::Kind::PulseAudio
                                                   : testsupport::SoundServer::Kind::PipeWire);
    if (!p.server->why().empty()) {
        std::fprintf(stderr, "probe: %s\n", p.server->why().c_str());
        return 1;
    }
    const std::string scenario = argv[3];
    const int trials = argc > 4 ? std::atoi(argv[4]) : 10;
    char load[64] = "";
    std::ifstream("/proc/loadavg").getline(load, sizeof load);
    std::printf("server %s, load %s\n", p.server->name(), load);
    if (scenario == "cut") {
        cutOff = true;
        Tones[0].ms = 3000;
        p.start(trials);
    } else if (scenario == "start") {
        p.start(trials);
    } else if (scenario == "restart" || scenario == "restart-ref") {
        p.restart(trials, scenario == "restart-ref", fs::read_symlink("/proc/self/exe").string());
    } else if (scenario == "latency") {
        p.latency(trials);
    } else if (scenario == "cold") {
        p.cold(trials);
    } else if (scenario == "wake") {
        p.wake(trials);
    } else if (scenario == "ref") {
        p.reference(trials, fs::read_symlink("/proc/self/exe").string());
    }
    std::printf("cues %d, with gaps %d\n", cuesSeen, gapsSeen);
    std::ifstream("/proc/loadavg").getline(load, sizeof load);
    std::printf("load at the end %s\n", load);
    p.server.reset();
    fs::remove_all(p.root);
    return 0;
}
