// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Measures the real program from outside, in an X server, against a bare Qt window of the same
// size and colour (bare_window) started the same way in the same run, turn about:
//
//   exec to first frame   fork/exec until the window is mapped and its pixels are the finished
//                         picture (the game: its settled look; the bare window: all yellow)
//   resident memory       VmRSS 2 s after exec and 0.5 s after "Starten", when the game's
//                         first cue has played; the bare window is a plain one, without sound
//   press to handler      XTest button press, synced with the server, until the handler opens
//                         N1.bmp (inotify)
//   press to picture      the same press until the dial's pixels are N1.bmp's; each press
//                         comes after the sound service's quiet spell
//   idle                  context switches of all threads and processor time, 3-8 s after
//                         the last cue (a dial press, so the last sound is short)
//   pause                 processor time and wake-ups during the win's 5 s pause (hiscore
//                         playing), the game's and the sound server's, beside those of a
//                         reference client that writes hiscore.wav whole into one large buffer
//
// The game plays to a private sound server of the machine's kind, as a player's does;
// --dummy-sound gives it SDL's dummy driver instead, which measures no sound at all.
// Then it runs pause_bench in the same server for the pause's overrun. Prints one table.
//
//   window_bench GAME BARE PAUSE_BENCH DATA_DIR [RUNS [--frame-only] [--dummy-sound]]
//                                                                          with DISPLAY set
#include "harness/child_process.h"
#include "harness/clock.h"
#include "harness/expected_pixels.h"
#include "harness/file_opens.h"
#include "harness/process_usage.h"
#include "harness/samples.h"
#include "harness/x_server.h"

#include "support/controls.h"
#include "support/real_program.h"
#include "support/sound_server.h"

#include <QImage>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace bench;
using namespace std::chrono_literals;

namespace {

// Unless --dummy-sound: the private server the game plays to, and a home of the game's own for
// libpulse's cookie.
std::unique_ptr<testsupport::SoundServer> soundServer;
SoundSetting sound;

struct Figures {
    Samples frame, rss, rssOpen, handler, picture, idleWakeups, idleCpu, pauseCpu, pauseWakeups,
        pauseServer;
    std::string idleWoke;
};

// Context switches of the sound server's processes, all threads.
long ServerSwitches() {
    long n = 0;
    if (soundServer) {
        for (const pid_t pid : soundServer->pids()) {
            std::error_code error;
            const fs::path tasks = "/proc/" + std::to_string(pid) + "/task";
            for (const auto& task : fs::directory_iterator(tasks, error)) {
                std::ifstream status(task.path() / "status");
                for (std::string line; std::getline(status, line);) {
                    if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
                        line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) {
                        n += std::atol(line.substr(line.find(':') + 1).c_str());
                    }
                }
            }
        }
    }
    return n;
}

// The program's activity over length, and the sound server's wake-ups a second meanwhile.
Activity MeasureWithServer(pid_t pid, std::chrono::milliseconds length, double& serverPerSecond) {
    const long before = ServerSwitches();
    const auto t0 = Clock::now();
    const Activity a = Measure(pid, length);
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    serverPerSecond = static_cast<double>(ServerSwitches() - before) / seconds;
    return a;
}

constexpr int W = controls::Client.width(), H = controls::Client.height();

struct Setup {
    std::string game, bare, pauseBench, data;
    std::vector<uint32_t> dialPicture; // N1.bmp without its top row, which the banner covers
    int pictureW = 0, pictureH = 0;
    std::vector<uint32_t> gameLook; // the game's settled window
    std::vector<uint32_t> textLook; // the bare window's with a line of text
};

// Waits for the window and its finished first picture; returns the window and the time.
std::pair<xcb_window_t, double> FirstFrame(X& x, const Child& c, const ExpectedPixels& look) {
    const auto end = c.exec + 10s;
    xcb_window_t win = 0;
    while (Clock::now() < end) {
        const auto polled = Clock::now();
        if (win == 0) {
            win = x.find(W, H);
        }
        if (win != 0 && look.shown(x, win)) {
            return {win, Ms(polled - c.exec)};
        }
        std::this_thread::sleep_for(200us);
    }
    return {win, -1};
}

// Presses a dial and times the handler and the new picture (the bare window shows its picture
// where the dial would be).
void TimePress(X& x, xcb_window_t win, int dial, FileOpens& opens, const Setup& s, Figures& f) {
    opens.clear();
    const QPoint shownAt = controls::Dial(dial);
    ExpectedPixels picture(shownAt.x(), shownAt.y() + 1, s.pictureW, s.pictureH - 1, s.dialPicture);
    picture.sampleChangesFrom(
        x.grab(win, shownAt.x(), shownAt.y() + 1, s.pictureW, s.pictureH - 1));
    const auto at = x.press(win, controls::DialPress(dial), 100ms);
    const auto end = at + 2s;
    std::optional<double> shown;
    while (Clock::now() < end && !shown) {
        const auto polled = Clock::now();
        if (picture.shown(x, win)) {
            shown = Ms(polled - at);
        }
        std::this_thread::sleep_for(100us);
    }
    const auto opened = opens.opened("N1.bmp");
    if (opened) {
        f.handler.add(Ms(*opened - at));
    }
    if (shown) {
        f.picture.add(*shown);
    }
    std::fprintf(stderr, "bench: press on dial %d: handler %.2f ms, picture %.2f ms\n", dial,
                 opened ? Ms(*opened - at) : -1.0, shown ? *shown : -1.0);
}

// Only the first frame and memory, for quick comparisons while profiling.
bool frameOnly = false;

void GameSession(X& x, const Setup& s, Figures& f, bool warmUp, std::vector<uint32_t>* look) {
    const std::string dir = CopyToNewFolder(s.data);
    FileOpens opens(dir);
    const Child c = Spawn(s.game, {}, dir, sound);
    const SessionEnd end{c, dir};
    if (warmUp) {
        // Learn the settled look for the runs that count.
        std::this_thread::sleep_for(1500ms);
        const xcb_window_t win = x.find(W, H);
        if (win != 0) {
            *look = x.grab(win, 0, 0, W, H);
        }
        return;
    }
    const auto [win, frame] = FirstFrame(x, c, ExpectedPixels(0, 0, W, H, s.gameLook));
    if (win == 0 || frame < 0) {
        std::fprintf(stderr, "bench: the game's window never showed its picture\n");
        return;
    }
    f.frame.add(frame);
    if (frameOnly) {
        return;
    }
    SleepUntil(c.exec + 2s);
    f.rss.add(RssMb(c.pid));

    const std::string program = s.game;
    const auto offset = real_program::GameStateOffset(QString::fromStdString(program));
    if (!offset) {
        std::fprintf(stderr, "bench: %s\n", real_program::NoGameStateSymbol);
        return;
    }
    auto state = [&] {
        return real_program::ReadGameState(c.pid, QString::fromStdString(program), *offset);
    };
    auto waitFor = [&](auto test, std::chrono::milliseconds limit) {
        const auto end = Clock::now() + limit;
        while (Clock::now() < end) {
            if (const auto g = state(); g && test(*g)) {
                return true;
            }
            std::this_thread::sleep_for(10ms);
        }
        return false;
    };

    const auto start = x.press(win, controls::ButtonPress(controls::StartButton));
    SleepUntil(start + 500ms);
    f.rssOpen.add(RssMb(c.pid)); // the first cue, "hotclik", has just played
    if (!waitFor([](const game::GameState& g) { return g.AttemptNo == 1; }, 5s)) {
        std::fprintf(stderr, "bench: the start never finished\n");
        return;
    }
    // With a real server each press comes once the sound service has gone quiet: after the
    // cue before it and the quiet spell.
    const auto gap = soundServer ? 3500ms : 1100ms;
    std::this_thread::sleep_for(soundServer ? gap : 200ms);
    Clock::time_point lastCue;
    for (int dial = 0; dial < 3; ++dial) {
        lastCue = Clock::now();
        TimePress(x, win, dial, opens, s, f);
        SleepUntil(lastCue + gap);
    }
    SleepUntil(lastCue + 3s);
    const Activity idle = Measure(c.pid, 5s);
    f.idleWakeups.add(idle.perSecond);
    f.idleCpu.add(idle.cpuPercent);
    if (!idle.woke.empty()) {
        f.idleWoke = idle.woke;
    }

    // Win, to time the 5 s pause: every dial shows 1 now.
    if (const auto g = state()) {
        const int secret[] = {g->SecretDigit1, g->SecretDigit2, g->SecretDigit3};
        for (int dial = 0; dial < 3; ++dial) {
            for (int n = 0; n < (secret[dial] + 9) % 10; ++n) {
                x.press(win, controls::DialPress(dial));
                std::this_thread::sleep_for(30ms);
            }
        }
        if (waitFor(
                [&](const game::GameState& h) {
                    return h.DialDigit1 == secret[0] && h.DialDigit2 == secret[1] &&
                           h.DialDigit3 == secret[2];
                },
                5s)) {
            std::this_thread::sleep_for(1200ms);
            const auto guess = x.press(win, controls::ButtonPress(controls::StartButton));
            SleepUntil(guess + 1000ms);
            double server = 0;
            const Activity pause = MeasureWithServer(c.pid, 4s, server);
            if (const auto h = state(); h && h->GuessNumber == h->SecretNumber) {
                std::fprintf(stderr, "bench: win pause %.3f %% CPU; threads that woke:%s\n",
                             pause.cpuPercent, pause.woke.c_str());
                f.pauseCpu.add(pause.cpuPercent);
                f.pauseWakeups.add(pause.perSecond);
                f.pauseServer.add(server);
            }
        }
    }
}

// The bare window with one line of text: first frame and memory, against the look of a
// warm-up.
void TextSession(X& x, const Setup& s, Samples& frame, Samples& rss, std::vector<uint32_t>* learn) {
    const std::string dir = CopyToNewFolder(s.data);
    const Child c = Spawn(s.bare, {"--text"}, dir, sound);
    const SessionEnd end{c, dir};
    if (learn != nullptr) {
        std::this_thread::sleep_for(1500ms);
        if (const xcb_window_t win = x.find(W, H); win != 0) {
            *learn = x.grab(win, 0, 0, W, H);
        }
    } else if (const auto [win, ms] = FirstFrame(x, c, ExpectedPixels(0, 0, W, H, s.textLook));
               win != 0 && ms >= 0) {
        frame.add(ms);
        if (!frameOnly) {
            SleepUntil(c.exec + 2s);
            rss.add(RssMb(c.pid));
        }
    }
}

void BareSession(X& x, const Setup& s, Figures& f) {
    const std::string dir = CopyToNewFolder(s.data);
    FileOpens opens(dir);
    const Child c = Spawn(s.bare, {}, dir, sound);
    const SessionEnd end{c, dir};
    const auto [win, frame] =
        FirstFrame(x, c, ExpectedPixels(0, 0, W, H, std::vector<uint32_t>(W * H, 0xFFFF00)));
    if (win == 0 || frame < 0) {
        std::fprintf(stderr, "bench: the bare window never showed\n");
        return;
    }
    f.frame.add(frame);
    if (frameOnly) {
        return;
    }
    SleepUntil(c.exec + 2s);
    f.rss.add(RssMb(c.pid));
    f.rssOpen.add(RssMb(c.pid));
    SleepUntil(c.exec + 4200ms);
    Clock::time_point last;
    for (int dial = 0; dial < 3; ++dial) {
        last = Clock::now();
        TimePress(x, win, dial, opens, s, f);
        SleepUntil(last + 1100ms);
    }
    SleepUntil(last + 3s);
    const Activity idle = Measure(c.pid, 5s);
    f.idleWakeups.add(idle.perSecond);
    f.idleCpu.add(idle.cpuPercent);
    const Activity more = Measure(c.pid, 4s);
    f.pauseCpu.add(more.cpuPercent);
    f.pauseWakeups.add(more.perSecond);
}

// The large-buffer reference client playing hiscore.wav, measured over the same part of the
// sound as the game's win pause.
void ReferenceSession(const Setup& s, Figures& f) {
    const std::string dir = CopyToNewFolder(s.data);
    const std::string player =
        (fs::path(s.pauseBench).parent_path() / "large_buffer_player").string();
    const Child c = Spawn(player, {dir + "/hiscore.wav"}, dir, sound);
    const SessionEnd end{c, dir};
    std::this_thread::sleep_for(1000ms);
    double server = 0;
    const Activity w = MeasureWithServer(c.pid, 4s, server);
    f.pauseCpu.add(w.cpuPercent);
    f.pauseWakeups.add(w.perSecond);
    f.pauseServer.add(server);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: window_bench GAME BARE PAUSE_BENCH DATA_DIR [RUNS]\n");
        return 2;
    }
    // Absolute, since the programs start in folders of their own.
    auto abs = [](const char* p) { return fs::absolute(p).string(); };
    Setup s{abs(argv[1]), abs(argv[2]), abs(argv[3]), abs(argv[4]), {}, 0, 0, {}, {}};
    const int runs = argc > 5 ? std::max(1, std::atoi(argv[5])) : 10;
    bool realSound = true;
    for (int i = 6; i < argc; ++i) {
        frameOnly = frameOnly || std::strcmp(argv[i], "--frame-only") == 0;
        realSound = realSound && std::strcmp(argv[i], "--dummy-sound") != 0;
    }
    std::string soundDir;
    if (realSound) {
        std::string pattern = (fs::temp_directory_path() / "krimpo-wb-XXXXXX").string();
        soundDir = mkdtemp(pattern.data());
        sound.home = soundDir + "/client";
        fs::create_directories(sound.home);
        soundServer = std::make_unique<testsupport::SoundServer>(soundDir + "/server");
        if (!soundServer->why().empty()) {
            std::fprintf(stderr, "bench: no sound server: %s\n", soundServer->why().c_str());
            return 1;
        }
        sound.pulseServer = soundServer->address();
        std::fprintf(stderr, "bench: the game plays to a private %s\n", soundServer->name());
    }
    const QImage n1 = QImage(QString::fromStdString(s.data + "/N1.bmp"), "BMP")
                          .convertToFormat(QImage::Format_RGB32);
    s.pictureW = n1.width();
    s.pictureH = n1.height();
    for (int y = 1; y < n1.height(); ++y) {
        for (int x = 0; x < n1.width(); ++x) {
            s.dialPicture.push_back(n1.pixel(x, y) & 0xFFFFFF);
        }
    }

    X x;
    Figures game, bare, reference;
    // A warm-up of each (caches, the game's settled look), then the runs, turn about.
    GameSession(x, s, game, true, &s.gameLook);
    BareSession(x, s, bare);
    Samples textFrame, textRss;
    TextSession(x, s, textFrame, textRss, &s.textLook);
    bare = Figures{};
    for (int i = 0; i < runs; ++i) {
        std::fprintf(stderr, "bench: run %d of %d\n", i + 1, runs);
        BareSession(x, s, bare);
        TextSession(x, s, textFrame, textRss, nullptr);
        GameSession(x, s, game, false, nullptr);
        if (soundServer && !frameOnly) {
            ReferenceSession(s, reference);
        }
    }

    if (frameOnly) {
        std::printf("exec to first frame, median of %d: game %.1f ms, bare %.1f ms (%.2fx), "
                    "bare with a line of text %.1f ms (game %.2fx)\n",
                    runs, game.frame.median(), bare.frame.median(),
                    game.frame.median() / bare.frame.median(), textFrame.median(),
                    game.frame.median() / textFrame.median());
        return 0;
    }
    // The pause's overrun, from pause_bench in the same server.
    std::string pauseTable;
    double overrunP99 = -1, timerP99 = -1, worstOverrunP99 = -1, worstTimerP99 = -1;
    if (FILE* p = popen((s.pauseBench + " 2>/dev/null").c_str(), "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, p) != nullptr) {
            pauseTable += line;
            std::sscanf(line, "summary: overrun p99 ms: sleeping pump %lf, QTimer %lf", &overrunP99,
                        &timerP99);
            std::sscanf(line, "summary: worst p99 of a length ms: sleeping pump %lf, QTimer %lf",
                        &worstOverrunP99, &worstTimerP99);
        }
        pclose(p);
    }
    Samples overrun, timer, worstOverrun, worstTimer;
    if (overrunP99 >= 0) {
        overrun.add(overrunP99);
        timer.add(timerP99);
    }
    if (worstOverrunP99 >= 0) {
        worstOverrun.add(worstOverrunP99);
        worstTimer.add(worstTimerP99);
    }

    std::printf("\nKrimpo against a bare Qt window (%dx%d, yellow), under Xvfb; median of %d runs "
                "each, turn about\n\n",
                W, H, runs);
    PrintTableHead();
    PrintRow("exec to first frame (ms)", game.frame, bare.frame, "%.1f", "<= 1.1x bare",
             game.frame.median() <= 1.1 * bare.frame.median());
    PrintRow("  the same, bare with one line of text", game.frame, textFrame, "%.1f", "-", true);
    PrintRow("RSS 2 s after exec (MB)", game.rss, bare.rss, "%.1f", "<= 1.1x bare",
             game.rss.median() <= 1.1 * bare.rss.median());
    PrintRow("  the same, bare with one line of text", game.rss, textRss, "%.1f", "-", true);
    PrintRow("RSS after the first cue (MB; bare: none)", game.rssOpen, bare.rssOpen, "%.1f",
             "<= 1.2x bare", game.rssOpen.median() <= 1.2 * bare.rssOpen.median());
    PrintRow("press to handler (ms)", game.handler, bare.handler, "%.2f", "<= 2 ms",
             game.handler.median() <= 2.0);
    PrintRow(soundServer ? "press to picture, after quiet (ms)" : "press to picture on screen (ms)",
             game.picture, bare.picture, "%.2f", soundServer ? "<= 5 ms" : "<= 16 ms",
             game.picture.median() <= (soundServer ? 5.0 : 16.0));
    PrintRow("idle 3-8 s after last cue (wake-ups/s)", game.idleWakeups, bare.idleWakeups, "%.1f",
             "0", game.idleWakeups.max() == 0);
    PrintRow("idle 3-8 s after last cue (CPU %)", game.idleCpu, bare.idleCpu, "%.3f", "-", true);
    PrintRow("CPU in the 5 s win pause (%; bare: idle)", game.pauseCpu, bare.pauseCpu, "%.3f",
             "<= 1% of a core", game.pauseCpu.max() <= 1.0);
    PrintRow("wake-ups/s in the win pause (sound on)", game.pauseWakeups, bare.pauseWakeups, "%.1f",
             "-", true);
    if (soundServer) {
        PrintRow("  CPU (%; ref: large-buffer client)", game.pauseCpu, reference.pauseCpu, "%.3f",
                 "<= 0.5% core", game.pauseCpu.max() <= 0.5);
        PrintRow("  wake-ups/s (ref: large-buffer client)", game.pauseWakeups,
                 reference.pauseWakeups, "%.1f", "<= 1.5x ref",
                 game.pauseWakeups.median() <= 1.5 * reference.pauseWakeups.median());
        PrintRow("  server wake-ups/s (ref: the same)", game.pauseServer, reference.pauseServer,
                 "%.1f", "<= 1.5x ref",
                 game.pauseServer.median() <= 1.5 * reference.pauseServer.median());
    }
    PrintRow("pause overrun p99 (ms; bare: QTimer)", overrun, timer, "%.3f", "<= 1.5 ms",
             overrunP99 >= 0 && overrunP99 <= 1.5);
    PrintRow("  the worst p99 of one length", worstOverrun, worstTimer, "%.3f", "-", true);
    std::printf("\nmedians; worst of the %zu presses: press to handler %.2f ms, press to picture "
                "%.2f ms (game); %.2f, %.2f (bare)\n",
                game.handler.v.size(), game.handler.max(), game.picture.max(), bare.handler.max(),
                bare.picture.max());
    if (!game.idleWoke.empty()) {
        std::printf("threads that woke while idle (last run):%s\n", game.idleWoke.c_str());
    }
    std::printf("\npause_bench, in the same server:\n%s", pauseTable.c_str());
    soundServer.reset();
    if (!soundDir.empty()) {
        fs::remove_all(soundDir);
    }
    return 0;
}
