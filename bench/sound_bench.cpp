// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Measures what the sound service costs while the game is quiet, and how soon a cue sounds.
//
// Wake-ups: the voluntary and involuntary context switches of all of the process's threads
// (from /proc/self/task/*/status) over a window, with the service set up as the game sets it.
// Latency: from the call of play until the cue's first samples are in the mixer's output (a
// post-mix hook on SDL's audio thread) and, when a PulseAudio server is reachable, until they
// come back out of the default sink's monitor, which is where the server plays them.
//
//   sound_bench [--no-monitor]
#include "platform/sdl_sound_service.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#ifdef KRIMPO_BENCH_PULSE
#include <pulse/error.h>
#include <pulse/simple.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int Rate = 48000;
constexpr int16_t Threshold = 500;

void WriteTone(const fs::path& path, int ms) {
    // A cosine starts at full swing, so its first sample already counts as sound.
    const int frames = Rate * ms / 1000;
    std::string out = "RIFF";
    auto put = [&out](uint32_t v, int n) {
        for (int i = 0; i < n; ++i) {
            out += static_cast<char>((v >> (8 * i)) & 0xFF);
        }
    };
    put(36 + frames * 4, 4);
    out += "WAVEfmt ";
    put(16, 4);
    put(1, 2);
    put(2, 2);
    put(Rate, 4);
    put(Rate * 4, 4);
    put(4, 2);
    put(16, 2);
    out += "data";
    put(frames * 4, 4);
    for (int i = 0; i < frames; ++i) {
        const auto s = static_cast<int16_t>(8000 * std::cos(2 * M_PI * 440 * i / Rate));
        put(static_cast<uint16_t>(s), 2);
        put(static_cast<uint16_t>(s), 2);
    }
    std::ofstream(path, std::ios::binary)
        .write(out.data(), static_cast<std::streamsize>(out.size()));
}

// Sleeps in the Qt event loop, as the game does between inputs, so the service's timer runs.
void RunFor(std::chrono::milliseconds length) {
    QEventLoop loop;
    QTimer::singleShot(length, &loop, &QEventLoop::quit);
    loop.exec();
}

bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto end = Clock::now() + timeout;
    while (!done()) {
        if (Clock::now() > end) {
            return false;
        }
        RunFor(5ms);
    }
    return true;
}

struct ThreadSwitches {
    std::string name;
    long switches = 0;
};

std::map<int, ThreadSwitches> ReadSwitches() {
    std::map<int, ThreadSwitches> result;
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        ThreadSwitches t;
        std::ifstream comm(task.path() / "comm");
        std::getline(comm, t.name);
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
                line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) {
                t.switches += std::stol(line.substr(line.find(':') + 1));
            }
        }
        result[std::stoi(task.path().filename().string())] = t;
    }
    return result;
}

struct Wakeups {
    double mainPerSecond = 0;
    double othersPerSecond = 0;
    std::string others; // per thread, for the ones that woke
};

Wakeups MeasureWakeups(std::chrono::milliseconds window) {
    const auto before = ReadSwitches();
    const auto start = Clock::now();
    RunFor(window);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const auto after = ReadSwitches();
    const int self = static_cast<int>(getpid());
    Wakeups w;
    long others = 0;
    for (const auto& [tid, t] : after) {
        const auto it = before.find(tid);
        const long delta = t.switches - (it == before.end() ? 0 : it->second.switches);
        if (tid == self) {
            w.mainPerSecond = delta / seconds;
        } else {
            others += delta;
            if (delta > 0) {
                w.others += " " + t.name + ":" + std::to_string(delta);
            }
        }
    }
    w.othersPerSecond = others / seconds;
    return w;
}

// The time of the first loud buffer offered after arm(); buffers come from another thread.
class LoudStamp {
  public:
    void arm() {
        at_.store(0);
        armed_.store(true);
    }
    std::optional<Clock::time_point> stamp() const {
        const auto ns = at_.load();
        if (ns == 0) {
            return std::nullopt;
        }
        return Clock::time_point(Clock::duration(ns));
    }
    // Stamps the buffer with `at` if it is the first loud one since arm().
    void offer(const int16_t* samples, size_t count, Clock::time_point at) {
        if (!armed_.load()) {
            return;
        }
        for (size_t i = 0; i < count; ++i) {
            if (std::abs(samples[i]) > Threshold) {
                at_.store(at.time_since_epoch().count());
                armed_.store(false);
                return;
            }
        }
    }

  private:
    std::atomic<bool> armed_{false};
    std::atomic<Clock::rep> at_{0};
};

// Stamps the first loud buffer the mixer produces after arm().
class MixStamp : public LoudStamp {
  public:
    MixStamp() { Mix_SetPostMix(&MixStamp::Listen, this); }
    ~MixStamp() { Mix_SetPostMix(nullptr, nullptr); }

  private:
    static void Listen(void* self, Uint8* stream, int len) {
        static_cast<MixStamp*>(self)->offer(reinterpret_cast<const int16_t*>(stream),
                                            static_cast<size_t>(len / 2), Clock::now());
    }
};

#ifdef KRIMPO_BENCH_PULSE
// Records the default sink's monitor in small fragments and stamps the first loud one after
// arm(). Its thread wakes all the time, so it runs only while latency is measured.
class MonitorStamp : public LoudStamp {
  public:
    static std::unique_ptr<MonitorStamp> Open() {
        pa_sample_spec sampleFormat{PA_SAMPLE_S16LE, Rate, 2};
        pa_buffer_attr attr{};
        attr.maxlength = static_cast<uint32_t>(-1);
        attr.fragsize = FragmentBytes;
        int error = 0;
        pa_simple* s =
            pa_simple_new(nullptr, "krimpo-sound-bench", PA_STREAM_RECORD, "@DEFAULT_MONITOR@",
                          "monitor", &sampleFormat, nullptr, &attr, &error);
        if (s == nullptr) {
            std::fprintf(stderr, "bench: no monitor: %s\n", pa_strerror(error));
            return nullptr;
        }
        return std::unique_ptr<MonitorStamp>(new MonitorStamp(s));
    }
    ~MonitorStamp() {
        stop_.store(true);
        reader_.join();
        pa_simple_free(s_);
    }

  private:
    // 64 frames: 1.3 ms.
    static constexpr uint32_t FragmentBytes = 256;

    explicit MonitorStamp(pa_simple* s) : s_(s), reader_([this] { read(); }) {}

    void read() {
        int16_t buffer[FragmentBytes / 2];
        while (!stop_.load()) {
            int error = 0;
            if (pa_simple_read(s_, buffer, sizeof buffer, &error) < 0) {
                return;
            }
            offer(buffer, std::size(buffer), Clock::now());
        }
    }

    pa_simple* s_;
    std::atomic<bool> stop_{false};
    std::thread reader_;
};
#else
class MonitorStamp {
  public:
    static std::unique_ptr<MonitorStamp> Open() { return nullptr; }
    void arm() {}
    std::optional<Clock::time_point> stamp() const { return std::nullopt; }
};
#endif

struct Latency {
    double callMs = 0;
    std::optional<double> mixedMs;
    std::optional<double> monitorMs;
};

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

Latency PlayAndTime(platform::SdlSoundService& sound, const std::string& cue, MixStamp& mix,
                    MonitorStamp* monitor) {
    mix.arm();
    if (monitor != nullptr) {
        monitor->arm();
    }
    const auto start = Clock::now();
    sound.play(cue.c_str());
    Latency l;
    l.callMs = Ms(Clock::now() - start);
    RunUntil([&] { return mix.stamp() && (monitor == nullptr || monitor->stamp()); }, 1s);
    if (const auto t = mix.stamp()) {
        l.mixedMs = Ms(*t - start);
    }
    if (monitor != nullptr) {
        if (const auto t = monitor->stamp()) {
            l.monitorMs = Ms(*t - start);
        }
    }
    return l;
}

std::string Cell(const std::vector<std::optional<double>>& values) {
    std::vector<double> v;
    for (const auto& x : values) {
        if (x) {
            v.push_back(*x);
        }
    }
    if (v.empty()) {
        return "-";
    }
    std::sort(v.begin(), v.end());
    char out[64];
    if (v.size() == 1) {
        std::snprintf(out, sizeof out, "%.1f", v[0]);
    } else {
        std::snprintf(out, sizeof out, "%.1f / %.1f", v[v.size() / 2], v.back());
    }
    return out;
}

void PrintLatencyRow(const char* what, const std::vector<Latency>& runs) {
    std::vector<std::optional<double>> call, mixed, monitor;
    for (const auto& r : runs) {
        call.emplace_back(r.callMs);
        mixed.push_back(r.mixedMs);
        monitor.push_back(r.monitorMs);
    }
    std::printf("| %-34s | %3zu | %-13s | %-13s | %-13s |\n", what, runs.size(), Cell(call).c_str(),
                Cell(mixed).c_str(), Cell(monitor).c_str());
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const bool useMonitor = !(argc > 1 && std::strcmp(argv[1], "--no-monitor") == 0);
    constexpr int Repeats = 5;

    std::string pattern = (fs::temp_directory_path() / "krimpo-bench-XXXXXX").string();
    const fs::path dir = mkdtemp(pattern.data());
    const std::string cue = (dir / "cue.wav").string();
    WriteTone(cue, 300);

    platform::SdlSoundService::Options options; // as the game has them
    const auto quiet = options.quietSpell;
    auto sound = std::make_unique<platform::SdlSoundService>(options);
    MixStamp mix;

    // Latency first: the monitor's reader would spoil the wake-up counts.
    std::vector<Latency> first, open, afterQuiet;
    std::string driver = "?";
    {
        auto monitor = useMonitor ? MonitorStamp::Open() : nullptr;
        RunFor(300ms); // let the monitor stream settle
        first.push_back(PlayAndTime(*sound, cue, mix, monitor.get()));
        if (const char* d = SDL_GetCurrentAudioDriver(); d != nullptr) {
            driver = d;
        }
        for (int i = 0; i < Repeats; ++i) {
            RunUntil([&] { return !sound->playing(); }, 2s);
            RunFor(200ms);
            open.push_back(PlayAndTime(*sound, cue, mix, monitor.get()));
        }
        for (int i = 0; i < Repeats; ++i) {
            if (!RunUntil([&] { return !sound->deviceOpen(); }, quiet + 3s)) {
                std::fprintf(stderr, "bench: the device did not close\n");
                return 1;
            }
            RunFor(300ms);
            afterQuiet.push_back(PlayAndTime(*sound, cue, mix, monitor.get()));
        }
    }

    // Wake-ups: a short cue, then quiet.
    RunUntil([&] { return !sound->playing(); }, 2s);
    RunUntil([&] { return !sound->deviceOpen(); }, quiet + 3s);
    RunFor(500ms);
    sound->play(cue.c_str());
    RunUntil([&] { return !sound->playing(); }, 2s);
    const auto ended = Clock::now();
    RunFor(100ms);
    const Wakeups silentOpen = MeasureWakeups(1000ms);
    RunFor(std::chrono::duration_cast<std::chrono::milliseconds>(ended + 3s - Clock::now()));
    const bool closed = !sound->deviceOpen();
    const Wakeups quietAfter = MeasureWakeups(5000ms);

    std::printf("\nSDL audio driver: %s; quiet spell %lld ms; cue 300 ms; %s\n", driver.c_str(),
                static_cast<long long>(quiet.count()),
                first.front().monitorMs ? "monitor: default sink of the PulseAudio server"
                                        : "no monitor");
    std::printf("\nLatency in ms (median / max where repeated)\n");
    std::printf("| %-34s | %3s | %-13s | %-13s | %-13s |\n", "cue", "n", "play() call", "in mixer",
                "at the sink");
    std::printf("|%s|%s|%s|%s|%s|\n", std::string(36, '-').c_str(), std::string(5, '-').c_str(),
                std::string(15, '-').c_str(), std::string(15, '-').c_str(),
                std::string(15, '-').c_str());
    PrintLatencyRow("first cue (device closed)", first);
    PrintLatencyRow("device still open", open);
    PrintLatencyRow("after a quiet spell (closed)", afterQuiet);

    std::printf("\nWake-ups per second (context switches)\n");
    std::printf("| %-44s | %-11s | %-13s |\n", "window", "main thread", "other threads");
    std::printf("|%s|%s|%s|\n", std::string(46, '-').c_str(), std::string(13, '-').c_str(),
                std::string(15, '-').c_str());
    std::printf("| %-44s | %11.1f | %13.1f |%s\n", "0.1-1.1 s after the cue ended, device open",
                silentOpen.mainPerSecond, silentOpen.othersPerSecond, silentOpen.others.c_str());
    std::printf("| %-44s | %11.1f | %13.1f |%s\n",
                closed ? "3-8 s after the cue ended, device closed"
                       : "3-8 s after the cue ended, DEVICE STILL OPEN",
                quietAfter.mainPerSecond, quietAfter.othersPerSecond, quietAfter.others.c_str());
    std::printf("(the main thread's count includes the bench's own timer at the end of the "
                "window)\n");

    sound.reset();
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    return 0;
}
