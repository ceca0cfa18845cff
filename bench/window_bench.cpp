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
#include "support/controls.h"
#include "support/real_program.h"
#include "support/sound_server.h"

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <QImage>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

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
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

void SleepUntil(Clock::time_point t) {
    std::this_thread::sleep_until(t);
}

// ---- the X server -------------------------------------------------------------------------

class X {
  public:
    X() {
        c_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(c_)) {
            std::fprintf(stderr, "bench: cannot connect to the X server\n");
            std::exit(1);
        }
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
    }
    ~X() { xcb_disconnect(c_); }

    // A mapped top-level window of the given size, or 0.
    xcb_window_t find(int w, int h) {
        auto* tree = xcb_query_tree_reply(c_, xcb_query_tree(c_, root_), nullptr);
        if (tree == nullptr) {
            return 0;
        }
        const int n = xcb_query_tree_children_length(tree);
        const xcb_window_t* kids = xcb_query_tree_children(tree);
        std::vector<xcb_get_window_attributes_cookie_t> attrs;
        std::vector<xcb_get_geometry_cookie_t> geoms;
        for (int i = 0; i < n; ++i) {
            attrs.push_back(xcb_get_window_attributes(c_, kids[i]));
            geoms.push_back(xcb_get_geometry(c_, kids[i]));
        }
        xcb_window_t found = 0;
        for (int i = 0; i < n; ++i) {
            auto* a = xcb_get_window_attributes_reply(c_, attrs[i], nullptr);
            auto* g = xcb_get_geometry_reply(c_, geoms[i], nullptr);
            if (a != nullptr && g != nullptr && a->map_state == XCB_MAP_STATE_VIEWABLE &&
                g->width == w && g->height == h && found == 0) {
                found = kids[i];
            }
            free(a);
            free(g);
        }
        free(tree);
        return found;
    }

    // The pixels of a part of the window, as 0xRRGGBB; empty if the window is gone.
    std::vector<uint32_t> grab(xcb_window_t win, int x, int y, int w, int h) {
        auto* r = xcb_get_image_reply(
            c_,
            xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, win, static_cast<int16_t>(x),
                          static_cast<int16_t>(y), static_cast<uint16_t>(w),
                          static_cast<uint16_t>(h), ~0u),
            nullptr);
        std::vector<uint32_t> out;
        if (r == nullptr) {
            return out;
        }
        const auto* data = reinterpret_cast<const uint32_t*>(xcb_get_image_data(r));
        const int len = xcb_get_image_data_length(r) / 4;
        if (r->depth == 24 && len >= w * h) {
            out.resize(static_cast<size_t>(w) * h);
            for (int i = 0; i < w * h; ++i) {
                out[static_cast<size_t>(i)] = data[i] & 0xFFFFFF;
            }
        }
        free(r);
        return out;
    }

    // Presses and releases a button at a point of the window, as a user would; returns the
    // time the press was sent. The pointer gets there first and rests a moment, as a
    // hand's would, so hover effects of what it left are not counted against the press.
    Clock::time_point press(xcb_window_t win, QPoint where, std::chrono::milliseconds rest = 0ms) {
        auto* t = xcb_translate_coordinates_reply(
            c_,
            xcb_translate_coordinates(c_, win, root_, static_cast<int16_t>(where.x()),
                                      static_cast<int16_t>(where.y())),
            nullptr);
        const int16_t rx = t != nullptr ? t->dst_x : 0;
        const int16_t ry = t != nullptr ? t->dst_y : 0;
        free(t);
        xcb_test_fake_input(c_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, rx, ry, 0);
        sync();
        std::this_thread::sleep_for(rest);
        // Stamped as it is sent: the program may have handled the press before the server
        // answers the sync after it.
        const auto at = Clock::now();
        xcb_test_fake_input(c_, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, root_, 0, 0, 0);
        sync();
        xcb_test_fake_input(c_, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, root_, 0, 0, 0);
        sync();
        return at;
    }

    void sync() { free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

  private:
    xcb_connection_t* c_;
    xcb_window_t root_;
};

// ---- the process --------------------------------------------------------------------------

struct Child {
    pid_t pid = -1;
    Clock::time_point exec;
};

// Unless --dummy-sound: the private server the game plays to, and a home of the game's own
// for libpulse's cookie.
std::unique_ptr<testsupport::SoundServer> soundServer;
std::string soundHome;

Child Spawn(const std::string& program, const std::vector<std::string>& args,
            const std::string& dir) {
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
        if (soundServer) {
            unsetenv("SDL_AUDIODRIVER");
            setenv("PULSE_SERVER", soundServer->address().c_str(), 1);
            setenv("HOME", soundHome.c_str(), 1);
            setenv("XDG_CONFIG_HOME", (soundHome + "/.config").c_str(), 1);
        } else {
            setenv("SDL_AUDIODRIVER", "dummy", 1);
        }
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        execv(program.c_str(), argv.data());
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
        if (waitpid(c.pid, nullptr, WNOHANG) == c.pid) {
            return;
        }
        std::this_thread::sleep_for(10ms);
    }
    kill(c.pid, SIGKILL);
    waitpid(c.pid, nullptr, 0);
}

// Ends a session's program and removes its folder, however the session returns.
struct SessionEnd {
    const Child& c;
    const std::string& dir;
    ~SessionEnd() {
        End(c);
        fs::remove_all(dir);
    }
};

double RssMb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stod(line.substr(6)) / 1024.0;
        }
    }
    return 0;
}

struct Usage {
    long switches = 0;
    double cpuNs = 0;
    std::map<std::string, long> byThread;
};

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
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
                line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) {
                n += std::stol(line.substr(line.find(':') + 1));
            }
        }
        double ns = 0;
        std::ifstream(task.path() / "schedstat") >> ns;
        u.switches += n;
        u.cpuNs += ns;
        u.byThread[name + "/" + task.path().filename().string()] = n;
    }
    return u;
}

struct Window {
    double perSecond = 0;
    double cpuPercent = 0;
    double serverPerSecond = 0; // the sound server's processes together
    std::string woke;           // threads that woke, with their counts
};

long ServerSwitches() {
    long n = 0;
    if (soundServer) {
        for (const pid_t pid : soundServer->pids()) {
            n += ReadUsage(pid).switches;
        }
    }
    return n;
}

Window Measure(pid_t pid, std::chrono::milliseconds length) {
    const Usage a = ReadUsage(pid);
    const long serverA = ServerSwitches();
    const auto t0 = Clock::now();
    std::this_thread::sleep_for(length);
    const Usage b = ReadUsage(pid);
    const long serverB = ServerSwitches();
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    Window w;
    w.perSecond = static_cast<double>(b.switches - a.switches) / s;
    w.serverPerSecond = static_cast<double>(serverB - serverA) / s;
    w.cpuPercent = 100.0 * (b.cpuNs - a.cpuNs) / 1e9 / s;
    for (const auto& [name, n] : b.byThread) {
        const auto it = a.byThread.find(name);
        const long d = n - (it == a.byThread.end() ? 0 : it->second);
        if (d > 0) {
            w.woke += " " + name.substr(0, name.find('/')) + ":" + std::to_string(d);
        }
    }
    return w;
}

// Time of the latest opening of each file in a folder, from a thread of its own.
class Opens {
  public:
    explicit Opens(const std::string& dir) {
        fd_ = inotify_init1(IN_CLOEXEC);
        inotify_add_watch(fd_, dir.c_str(), IN_OPEN);
        thread_ = std::thread([this] { run(); });
    }
    ~Opens() {
        stop_.store(true);
        thread_.join();
        close(fd_);
    }
    void clear() {
        std::lock_guard lock(mutex_);
        opened_.clear();
    }
    std::optional<Clock::time_point> opened(const std::string& name) {
        std::lock_guard lock(mutex_);
        const auto it = opened_.find(name);
        return it == opened_.end() ? std::nullopt : std::optional(it->second);
    }

  private:
    void run() {
        alignas(inotify_event) char buffer[4096];
        while (!stop_.load()) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) {
                continue;
            }
            const auto n = read(fd_, buffer, sizeof buffer);
            const auto now = Clock::now();
            for (ssize_t i = 0; i < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + i);
                if (e->len > 0) {
                    std::lock_guard lock(mutex_);
                    opened_.emplace(e->name, now); // the first opening after clear()
                }
                i += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            }
        }
    }
    int fd_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::map<std::string, Clock::time_point> opened_;
    std::thread thread_;
};

// ---- the figures --------------------------------------------------------------------------

struct Samples {
    std::vector<double> v;
    void add(double x) { v.push_back(x); }
    double median() const {
        if (v.empty()) {
            return -1;
        }
        auto s = v;
        std::sort(s.begin(), s.end());
        return s.size() % 2 ? s[s.size() / 2] : (s[s.size() / 2 - 1] + s[s.size() / 2]) / 2;
    }
    double max() const { return v.empty() ? -1 : *std::max_element(v.begin(), v.end()); }
};

struct Figures {
    Samples frame, rss, rssOpen, handler, picture, idleWakeups, idleCpu, pauseCpu, pauseWakeups,
        pauseServer;
    std::string idleWoke;
};

constexpr int W = controls::Client.width(), H = controls::Client.height();

struct Setup {
    std::string game, bare, pauseBench, data;
    std::vector<uint32_t> dialPicture; // N1.bmp without its top row, which the banner covers
    int pictureW = 0, pictureH = 0;
    std::vector<uint32_t> gameLook; // the game's settled window
    std::vector<uint32_t> textLook; // the bare window's with a line of text
};

// Waits for the window and its finished first picture; returns the window and the time.
// Whether a part of the window shows the expected pixels. Grabbing the whole part on every
// poll would keep the single-threaded server busy serving us instead of the program, so a
// poll reads a few sample pixels first and the whole part only once those match.
class Expect {
  public:
    Expect(int x, int y, int w, int h, std::vector<uint32_t> pixels)
        : x_(x), y_(y), w_(w), h_(h), pixels_(std::move(pixels)) {
        for (int gy = 0; gy < 6; ++gy) {
            for (int gx = 0; gx < 6; ++gx) {
                samples_.emplace_back((2 * gx + 1) * w / 12, (2 * gy + 1) * h / 12);
            }
        }
    }
    // Also samples where the picture differs from what was there before.
    void sampleChangesFrom(const std::vector<uint32_t>& before) {
        for (size_t i = 0; i < pixels_.size() && i < before.size(); i += 97) {
            if (pixels_[i] != before[i]) {
                samples_.emplace_back(static_cast<int>(i) % w_, static_cast<int>(i) / w_);
            }
        }
    }
    bool shown(X& x, xcb_window_t win) const {
        for (const auto& [sx, sy] : samples_) {
            const auto px = x.grab(win, x_ + sx, y_ + sy, 1, 1);
            if (px.empty() || px[0] != pixels_[static_cast<size_t>(sy * w_ + sx)]) {
                return false;
            }
        }
        return x.grab(win, x_, y_, w_, h_) == pixels_;
    }

  private:
    int x_, y_, w_, h_;
    std::vector<uint32_t> pixels_;
    std::vector<std::pair<int, int>> samples_;
};

// Waits for the window and its finished first picture; returns the window and the time.
std::pair<xcb_window_t, double> FirstFrame(X& x, const Child& c, const Expect& look) {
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
void TimePress(X& x, xcb_window_t win, int dial, Opens& opens, const Setup& s, Figures& f) {
    opens.clear();
    const QPoint shownAt = controls::Dial(dial);
    Expect picture(shownAt.x(), shownAt.y() + 1, s.pictureW, s.pictureH - 1, s.dialPicture);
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

std::string MakeFolder(const Setup& s) {
    std::string pattern = (fs::temp_directory_path() / "krimpo-bench-XXXXXX").string();
    const std::string dir = mkdtemp(pattern.data());
    for (const auto& e : fs::directory_iterator(s.data)) {
        fs::copy_file(e.path(), fs::path(dir) / e.path().filename());
    }
    return dir;
}

// Only the first frame and memory, for quick comparisons while profiling.
bool frameOnly = false;

void GameSession(X& x, const Setup& s, Figures& f, bool warmUp, std::vector<uint32_t>* look) {
    const std::string dir = MakeFolder(s);
    Opens opens(dir);
    const Child c = Spawn(s.game, {}, dir);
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
    const auto [win, frame] = FirstFrame(x, c, Expect(0, 0, W, H, s.gameLook));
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
    const Window idle = Measure(c.pid, 5s);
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
            const Window pause = Measure(c.pid, 4s);
            if (const auto h = state(); h && h->GuessNumber == h->SecretNumber) {
                f.pauseCpu.add(pause.cpuPercent);
                f.pauseWakeups.add(pause.perSecond);
                f.pauseServer.add(pause.serverPerSecond);
            }
        }
    }
}

// The bare window with one line of text: first frame and memory, against the look of a
// warm-up.
void TextSession(X& x, const Setup& s, Samples& frame, Samples& rss, std::vector<uint32_t>* learn) {
    const std::string dir = MakeFolder(s);
    const Child c = Spawn(s.bare, {"--text"}, dir);
    const SessionEnd end{c, dir};
    if (learn != nullptr) {
        std::this_thread::sleep_for(1500ms);
        if (const xcb_window_t win = x.find(W, H); win != 0) {
            *learn = x.grab(win, 0, 0, W, H);
        }
    } else if (const auto [win, ms] = FirstFrame(x, c, Expect(0, 0, W, H, s.textLook));
               win != 0 && ms >= 0) {
        frame.add(ms);
        if (!frameOnly) {
            SleepUntil(c.exec + 2s);
            rss.add(RssMb(c.pid));
        }
    }
}

void BareSession(X& x, const Setup& s, Figures& f) {
    const std::string dir = MakeFolder(s);
    Opens opens(dir);
    const Child c = Spawn(s.bare, {}, dir);
    const SessionEnd end{c, dir};
    const auto [win, frame] =
        FirstFrame(x, c, Expect(0, 0, W, H, std::vector<uint32_t>(W * H, 0xFFFF00)));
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
    const Window idle = Measure(c.pid, 5s);
    f.idleWakeups.add(idle.perSecond);
    f.idleCpu.add(idle.cpuPercent);
    const Window more = Measure(c.pid, 4s);
    f.pauseCpu.add(more.cpuPercent);
    f.pauseWakeups.add(more.perSecond);
}

// The large-buffer reference client playing hiscore.wav, measured over the same part of the
// sound as the game's win pause.
void ReferenceSession(const Setup& s, Figures& f) {
    const std::string dir = MakeFolder(s);
    const std::string player =
        (fs::path(s.pauseBench).parent_path() / "large_buffer_player").string();
    const Child c = Spawn(player, {dir + "/hiscore.wav"}, dir);
    const SessionEnd end{c, dir};
    std::this_thread::sleep_for(1000ms);
    const Window w = Measure(c.pid, 4s);
    f.pauseCpu.add(w.cpuPercent);
    f.pauseWakeups.add(w.perSecond);
    f.pauseServer.add(w.serverPerSecond);
}

std::string Cell(const Samples& s, const char* format) {
    if (s.v.empty()) {
        return "-";
    }
    char out[64];
    std::snprintf(out, sizeof out, format, s.median());
    return out;
}

std::string Ratio(const Samples& a, const Samples& b) {
    if (a.v.empty() || b.v.empty() || b.median() <= 0) {
        return "-";
    }
    char out[32];
    std::snprintf(out, sizeof out, "%.2fx", a.median() / b.median());
    return out;
}

void Row(const char* what, const Samples& game, const Samples& bare, const char* format,
         const char* target, bool met) {
    std::printf("| %-40s | %9s | %9s | %6s | %-16s | %-4s |\n", what, Cell(game, format).c_str(),
                Cell(bare, format).c_str(), Ratio(game, bare).c_str(), target,
                game.v.empty() ? "?" : (met ? "ok" : "OVER"));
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
        soundHome = soundDir + "/client";
        fs::create_directories(soundHome);
        soundServer = std::make_unique<testsupport::SoundServer>(soundDir + "/server");
        if (!soundServer->why().empty()) {
            std::fprintf(stderr, "bench: no sound server: %s\n", soundServer->why().c_str());
            return 1;
        }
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
    std::printf("| %-40s | %9s | %9s | %6s | %-16s | %-4s |\n", "figure", "game", "bare", "ratio",
                "target", "");
    std::printf("|%s|%s|%s|%s|%s|%s|\n", std::string(42, '-').c_str(), std::string(11, '-').c_str(),
                std::string(11, '-').c_str(), std::string(8, '-').c_str(),
                std::string(18, '-').c_str(), std::string(6, '-').c_str());
    Row("exec to first frame (ms)", game.frame, bare.frame, "%.1f", "<= 1.25x bare",
        game.frame.median() <= 1.25 * bare.frame.median());
    Row("  the same, bare with one line of text", game.frame, textFrame, "%.1f", "-", true);
    Row("RSS 2 s after exec (MB)", game.rss, bare.rss, "%.1f", "<= 1.2x bare",
        game.rss.median() <= 1.2 * bare.rss.median());
    Row("  the same, bare with one line of text", game.rss, textRss, "%.1f", "-", true);
    Row("RSS after the first cue (MB; bare: none)", game.rssOpen, bare.rssOpen, "%.1f",
        "<= 1.2x bare", game.rssOpen.median() <= 1.2 * bare.rssOpen.median());
    Row("press to handler (ms)", game.handler, bare.handler, "%.2f", "<= 2 ms",
        game.handler.median() <= 2.0);
    Row(soundServer ? "press to picture, after quiet (ms)" : "press to picture on screen (ms)",
        game.picture, bare.picture, "%.2f", soundServer ? "<= 5 ms" : "<= 16 ms",
        game.picture.median() <= (soundServer ? 5.0 : 16.0));
    Row("idle 3-8 s after last cue (wake-ups/s)", game.idleWakeups, bare.idleWakeups, "%.1f", "0",
        game.idleWakeups.max() == 0);
    Row("idle 3-8 s after last cue (CPU %)", game.idleCpu, bare.idleCpu, "%.3f", "-", true);
    Row("CPU in the 5 s win pause (%; bare: idle)", game.pauseCpu, bare.pauseCpu, "%.3f",
        "<= 1% of a core", game.pauseCpu.max() <= 1.0);
    Row("wake-ups/s in the win pause (sound on)", game.pauseWakeups, bare.pauseWakeups, "%.1f", "-",
        true);
    if (soundServer) {
        Row("  CPU (%; ref: large-buffer client)", game.pauseCpu, reference.pauseCpu, "%.3f",
            "<= 0.5% core", game.pauseCpu.max() <= 0.5);
        Row("  wake-ups/s (ref: large-buffer client)", game.pauseWakeups, reference.pauseWakeups,
            "%.1f", "<= 1.5x ref",
            game.pauseWakeups.median() <= 1.5 * reference.pauseWakeups.median());
        Row("  server wake-ups/s (ref: the same)", game.pauseServer, reference.pauseServer, "%.1f",
            "<= 1.5x ref", game.pauseServer.median() <= 1.5 * reference.pauseServer.median());
    }
    Row("pause overrun p99 (ms; bare: QTimer)", overrun, timer, "%.3f", "<= 1.5 ms",
        overrunP99 >= 0 && overrunP99 <= 1.5);
    Row("  the worst p99 of one length", worstOverrun, worstTimer, "%.3f", "-", true);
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
