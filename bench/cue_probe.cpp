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
//     start      Starten 0.2 s after the window maps: hotclik, next x 3, saloon
//     cut        the same with a hotclik of 3 s, which the first next cuts off at 500 ms,
//                after it has gone on to the long buffer
//     restart    the server killed and started again; a dial press 0.5 s after it is back
//     latency    dial presses after the quiet spell: press to sound, wake-ups in the quiet
//     cold       Starten with the sink asleep, heard from a recording started at the press
//     wake       wake-ups and processor time while a long saloon plays (no recording)
//     ref        both reference clients: press to sound after a quiet spell, wake-ups
//   cue_probe --ref-corked FILE | --ref-large FILE     the reference clients themselves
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
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

constexpr int Rate = 48000;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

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

// ---- the monitor, with arrival stamps ----------------------------------------------------

class Recorder {
  public:
    explicit Recorder(const std::string& address, bool wait = true) {
        const pa_sample_spec format{PA_SAMPLE_S16LE, Rate, 2};
        pa_buffer_attr attr{};
        attr.maxlength = static_cast<uint32_t>(-1);
        attr.fragsize = 960; // 5 ms
        int error = 0;
        simple_ = pa_simple_new(address.c_str(), "cue-probe-monitor", PA_STREAM_RECORD,
                                "krimpo-null.monitor", "monitor", &format, nullptr, &attr, &error);
        if (simple_ == nullptr) {
            std::fprintf(stderr, "probe: cannot record: %s\n", pa_strerror(error));
            return;
        }
        thread_ = std::thread([this] { run(); });
        while (wait && frames() < 4800) {
            std::this_thread::sleep_for(5ms);
        }
    }
    ~Recorder() {
        stop_ = true;
        if (thread_.joinable()) {
            thread_.join();
        }
        if (simple_ != nullptr) {
            pa_simple_free(simple_);
        }
    }
    std::size_t frames() {
        std::lock_guard lock(mutex_);
        return left_.size();
    }

    struct Cue {
        int16_t level;
        double onset; // ms from the reference point
        double end;   // ms
        long frames;  // frames heard at the level
        int gaps = 0; // silences of 1 ms or more inside it
        double longestGap = 0;
    };

    // The cues heard since `from`, times in ms from it.
    std::vector<Cue> cues(Clock::time_point from) {
        std::lock_guard lock(mutex_);
        std::vector<Cue> out;
        long silent = 0;
        for (std::size_t i = 0; i < left_.size(); ++i) {
            const double t = Ms(at(i) - from);
            if (t < 0) {
                continue;
            }
            const int16_t s = left_[i];
            if (std::abs(s) < 50) {
                ++silent;
                continue;
            }
            const auto level = static_cast<int16_t>((s >= 0 ? s + 50 : s - 50) / 100 * 100);
            // A silence of 50 ms or more parts two cues of the same level.
            if (out.empty() || out.back().level != level || silent >= Rate / 20) {
                out.push_back(Cue{level, t, t, 0});
            } else if (silent >= Rate / 1000) {
                ++out.back().gaps;
                out.back().longestGap = std::max(out.back().longestGap, silent * 1000.0 / Rate);
            }
            silent = 0;
            out.back().end = t;
            ++out.back().frames;
        }
        return out;
    }

  private:
    // A frame's time: its chunk's arrival, less what came after it in the chunk.
    Clock::time_point at(std::size_t i) const {
        const auto chunk =
            std::upper_bound(ends_.begin(), ends_.end(), i,
                             [](std::size_t v, const auto& e) { return v < e.first; });
        if (chunk == ends_.end()) {
            return Clock::now();
        }
        const long after = static_cast<long>(chunk->first - i);
        return chunk->second - std::chrono::microseconds(after * 1000000L / Rate);
    }

    void run() {
        int16_t buffer[480];
        while (!stop_) {
            int error = 0;
            if (pa_simple_read(simple_, buffer, sizeof buffer, &error) < 0) {
                return;
            }
            const auto now = Clock::now();
            std::lock_guard lock(mutex_);
            for (int i = 0; i < 480; i += 2) {
                left_.push_back(buffer[i]);
            }
            ends_.emplace_back(left_.size(), now);
        }
    }

    pa_simple* simple_ = nullptr;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::vector<int16_t> left_;
    std::vector<std::pair<std::size_t, Clock::time_point>> ends_;
};

// A moment of silence played to the sink: a null sink that started idle renders in blocks of
// two seconds, and a new recording hears nothing until a stream that plays wakes it.
void Kick(const std::string& address) {
    const pa_sample_spec format{PA_SAMPLE_S16LE, Rate, 2};
    int error = 0;
    pa_simple* s = pa_simple_new(address.c_str(), "cue-probe-kick", PA_STREAM_PLAYBACK, nullptr,
                                 "kick", &format, nullptr, nullptr, &error);
    if (s == nullptr) {
        return;
    }
    std::vector<int16_t> silence(Rate / 50 * 2);
    pa_simple_write(s, silence.data(), silence.size() * 2, &error);
    pa_simple_drain(s, &error);
    pa_simple_free(s);
}

// ---- the X server ------------------------------------------------------------------------

class X {
  public:
    X() {
        c_ = xcb_connect(nullptr, nullptr);
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
    }
    ~X() { xcb_disconnect(c_); }
    xcb_window_t find() {
        auto* tree = xcb_query_tree_reply(c_, xcb_query_tree(c_, root_), nullptr);
        xcb_window_t found = 0;
        if (tree == nullptr) {
            return 0;
        }
        const xcb_window_t* kids = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree) && found == 0; ++i) {
            auto* a = xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, kids[i]),
                                                      nullptr);
            auto* g = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, kids[i]), nullptr);
            if (a != nullptr && g != nullptr && a->map_state == XCB_MAP_STATE_VIEWABLE &&
                g->width == controls::Client.width() && g->height == controls::Client.height()) {
                found = kids[i];
            }
            free(a);
            free(g);
        }
        free(tree);
        return found;
    }
    Clock::time_point press(xcb_window_t win, QPoint where) {
        auto* t = xcb_translate_coordinates_reply(
            c_,
            xcb_translate_coordinates(c_, win, root_, static_cast<int16_t>(where.x()),
                                      static_cast<int16_t>(where.y())),
            nullptr);
        const int16_t rx = t != nullptr ? t->dst_x : 0, ry = t != nullptr ? t->dst_y : 0;
        free(t);
        xcb_test_fake_input(c_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, rx, ry, 0);
        sync();
        std::this_thread::sleep_for(50ms);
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

// ---- processes ---------------------------------------------------------------------------

std::string home;

pid_t Spawn(const std::vector<std::string>& argv, const std::string& dir,
            const std::string& address, int* toChild = nullptr) {
    int fds[2] = {-1, -1};
    if (toChild != nullptr && pipe(fds) != 0) {
        return -1;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        if (toChild != nullptr) {
            dup2(fds[0], 0);
            close(fds[1]);
        }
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
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    if (toChild != nullptr) {
        close(fds[0]);
        *toChild = fds[1];
    }
    return pid;
}

void End(pid_t pid) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

long Switches(pid_t pid) {
    long total = 0;
    std::error_code e;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", e)) {
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);) {
            if (line.find("ctxt_switches:") != std::string::npos) {
                total += std::stol(line.substr(line.find(':') + 1));
            }
        }
    }
    return total;
}

// Processor time of all the process's threads, from the scheduler's own count.
double CpuMs(pid_t pid) {
    double ns = 0;
    std::error_code e;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", e)) {
        std::ifstream stat(task.path() / "schedstat");
        double run = 0;
        stat >> run;
        ns += run;
    }
    return ns / 1e6;
}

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
        at = Clock::now();
    }
    // Per second: wake-ups of each process, and the first's processor share in percent.
    std::string stop(double* firstRate = nullptr, double* firstCpu = nullptr,
                     double* restRate = nullptr) {
        const double s = Ms(Clock::now() - at) / 1000;
        std::string out;
        double rest = 0;
        for (std::size_t i = 0; i < pids.size(); ++i) {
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

std::string MakeFolder() {
    std::string pattern = (fs::temp_directory_path() / "cue-probe-XXXXXX").string();
    const std::string dir = mkdtemp(pattern.data());
    for (const auto& t : Tones) {
        std::ofstream(dir + "/" + t.name + ".wav", std::ios::binary) << Tone(t.level, t.ms);
    }
    for (const auto& e : fs::directory_iterator(KRIMPO_DATA_DIR)) {
        if (e.path().extension() != ".wav") {
            fs::copy_file(e.path(), fs::path(dir) / e.path().filename());
        }
    }
    return dir;
}

xcb_window_t WaitWindow(X& x) {
    const auto end = Clock::now() + 10s;
    while (Clock::now() < end) {
        if (const auto w = x.find()) {
            return w;
        }
        std::this_thread::sleep_for(1ms);
    }
    return 0;
}

// ---- the reference clients ---------------------------------------------------------------

std::string Pcm(const std::string& wav) {
    std::ifstream in(wav, std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), {});
    return all.substr(44);
}

// Both reference clients: a stream made at the start and kept corked; each line on stdin
// writes the whole cue at once, uncorks, and corks again once it has played. "corked" asks
// for a 10 ms target (the game's), "large" for a target as long as the cue.
struct RefClient {
    pa_mainloop* loop = pa_mainloop_new();
    pa_mainloop_api* api = pa_mainloop_get_api(loop);
    pa_context* ctx = nullptr;
    pa_stream* stream = nullptr;
    pa_time_event* corkTimer = nullptr;
    std::string pcm;

    void waitReady() {
        while (pa_context_get_state(ctx) != PA_CONTEXT_READY) {
            pa_mainloop_iterate(loop, 1, nullptr);
        }
    }
    int run(const std::string& wav, bool large) {
        pcm = Pcm(wav);
        ctx = pa_context_new(api, "cue-probe-reference");
        pa_context_connect(ctx, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr);
        waitReady();
        const pa_sample_spec spec{PA_SAMPLE_S16LE, Rate, 2};
        stream = pa_stream_new(ctx, "reference", &spec, nullptr);
        pa_buffer_attr attr{};
        attr.maxlength = static_cast<uint32_t>(-1);
        attr.tlength = large ? static_cast<uint32_t>(pcm.size())
                             : static_cast<uint32_t>(pa_usec_to_bytes(10000, &spec));
        attr.prebuf = static_cast<uint32_t>(-1);
        attr.minreq = static_cast<uint32_t>(-1);
        attr.fragsize = static_cast<uint32_t>(-1);
        pa_stream_connect_playback(
            stream, nullptr, &attr,
            static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY),
            nullptr, nullptr);
        while (pa_stream_get_state(stream) != PA_STREAM_READY) {
            pa_mainloop_iterate(loop, 1, nullptr);
        }
        api->io_new(api, 0, PA_IO_EVENT_INPUT, &RefClient::OnLine, this);
        std::printf("ready\n");
        std::fflush(stdout);
        int ignored = 0;
        pa_mainloop_run(loop, &ignored);
        return 0;
    }
    static void OnLine(pa_mainloop_api*, pa_io_event*, int fd, pa_io_event_flags_t, void* self) {
        auto* c = static_cast<RefClient*>(self);
        char line[64];
        if (read(fd, line, sizeof line) <= 0) {
            pa_mainloop_quit(c->loop, 0);
            return;
        }
        pa_operation_unref(pa_stream_flush(c->stream, nullptr, nullptr));
        // Written in pieces as large as the server takes; with the large target that is all.
        std::size_t done = 0;
        while (done < c->pcm.size()) {
            std::size_t n = std::min(pa_stream_writable_size(c->stream), c->pcm.size() - done);
            if (n == 0) {
                break;
            }
            pa_stream_write(c->stream, c->pcm.data() + done, n, nullptr, 0, PA_SEEK_RELATIVE);
            done += n;
        }
        c->left = done;
        pa_stream_set_write_callback(c->stream, &RefClient::OnWrite, c);
        pa_operation_unref(pa_stream_cork(c->stream, 0, nullptr, nullptr));
        pa_operation_unref(pa_stream_trigger(c->stream, nullptr, nullptr));
        if (c->corkTimer != nullptr) {
            c->api->time_free(c->corkTimer);
        }
        c->corkTimer = pa_context_rttime_new(
            c->ctx, pa_rtclock_now() + (c->pcm.size() / 192 + 300) * 1000, &RefClient::OnCork, c);
    }
    std::size_t left = 0;
    static void OnWrite(pa_stream* s, std::size_t bytes, void* self) {
        auto* c = static_cast<RefClient*>(self);
        if (c->left >= c->pcm.size()) {
            return;
        }
        const std::size_t n = std::min(bytes, c->pcm.size() - c->left);
        pa_stream_write(s, c->pcm.data() + c->left, n, nullptr, 0, PA_SEEK_RELATIVE);
        c->left += n;
    }
    static void OnCork(pa_mainloop_api*, pa_time_event*, const timeval*, void* self) {
        auto* c = static_cast<RefClient*>(self);
        c->api->time_free(c->corkTimer);
        c->corkTimer = nullptr;
        c->left = c->pcm.size();
        pa_operation_unref(pa_stream_cork(c->stream, 1, nullptr, nullptr));
        pa_operation_unref(pa_stream_flush(c->stream, nullptr, nullptr));
    }
};

struct Probe {
    std::string game, kind;
    std::unique_ptr<testsupport::SoundServer> server;
    std::string root;

    std::vector<pid_t> serverPids() { return server->pids(); }

    // The game, started in a folder of tone files; returns its window.
    std::pair<pid_t, xcb_window_t> startGame(X& x, const std::string& dir,
                                             Clock::time_point* mapped) {
        const pid_t pid = Spawn({game}, dir, server->address());
        const xcb_window_t win = WaitWindow(x);
        *mapped = Clock::now();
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
            const auto at = x.press(win, controls::ButtonPress(controls::StartButton));
            std::this_thread::sleep_until(at + 2600ms);
            const auto cues = ears.cues(at);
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
    // after it answers again.
    void restart(int trials) {
        X x;
        const std::string dir = MakeFolder();
        Clock::time_point mapped;
        const auto [pid, win] = startGame(x, dir, &mapped);
        std::this_thread::sleep_until(mapped + 1s);
        x.press(win, controls::ButtonPress(controls::StartButton));
        std::this_thread::sleep_for(3s);
        int good = 0;
        for (int i = 0; i < trials; ++i) {
            if (!server->restart()) {
                std::printf("restart: %s\n", server->why().c_str());
                return;
            }
            const auto back = Clock::now();
            auto ears = std::make_unique<Recorder>(server->address(), false);
            Kick(server->address());
            std::this_thread::sleep_until(back + 500ms);
            const bool recording = ears->frames() > 0;
            const auto at = x.press(win, controls::DialPress(i % 3));
            std::this_thread::sleep_for(1500ms);
            const auto cues = ears->cues(at);
            CountGaps(cues);
            const bool ok = cues.size() == 1 && cues[0].level == 8000 &&
                            cues[0].frames >= Rate * 295 / 1000 && cues[0].gaps == 0;
            good += ok ? 1 : 0;
            std::printf("restart %2d: %s back %.0f ms before the press%s: %s\n", i + 1,
                        ok ? "ok  " : "FAIL", Ms(at - back),
                        recording ? "" : " (not yet recording)", Describe(cues).c_str());
            std::fflush(stdout);
        }
        std::printf("restart: %d of %d heard\n", good, trials);
        End(pid);
        fs::remove_all(dir);
    }

    // Dial presses after the quiet spell: press to sound, and wake-ups in the quiet after.
    void latency(int trials) {
        X x;
        const std::string dir = MakeFolder();
        Clock::time_point mapped;
        const auto [pid, win] = startGame(x, dir, &mapped);
        std::this_thread::sleep_until(mapped + 1s);
        x.press(win, controls::ButtonPress(controls::StartButton));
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
            const auto at = x.press(win, controls::DialPress(i % 3));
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
            const auto at = x.press(win, controls::ButtonPress(controls::StartButton));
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
            const auto at = x.press(win, controls::ButtonPress(controls::StartButton));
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
    } else if (scenario == "restart") {
        p.restart(trials);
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
