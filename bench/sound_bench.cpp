// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Measures the libpulse sound service against private sound servers, the way a player hears
// it: how long after the play call the cue's first loud sample reaches the null sink, heard
// in a passive recording of the sink's monitor (one that neither keeps the sink awake nor
// lowers PipeWire's quantum), how long the play call holds the caller, and how often the
// service's thread and the server's processes wake up once the game is quiet.
//
// Situations, each cue after a quiet spell: PipeWire with the stream corked and the sink
// idle; PipeWire with the sink suspended by WirePlumber; PipeWire while another program
// holds the graph at a quantum of 1024; PulseAudio with the stream corked.
//
//   sound_bench [CUES]     CUES (default 12) cues per situation
#include "platform/sound/pulse_sound_service.h"
#include "support/context_switches.h"
#include "support/sound_server.h"

#include <pulse/error.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testsupport::SoundServer;

namespace {

constexpr int Rate = 48000;
constexpr int16_t Threshold = 500;

void WriteWav(const fs::path& path, int ms, double amplitude) {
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
        const auto s = static_cast<int16_t>(amplitude * std::cos(2 * M_PI * 440 * i / Rate));
        put(static_cast<uint16_t>(s), 2);
        put(static_cast<uint16_t>(s), 2);
    }
    std::ofstream(path, std::ios::binary)
        .write(out.data(), static_cast<std::streamsize>(out.size()));
}

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Records the monitor passively and stamps the first loud sample after arm(): the time its
// fragment arrived, less the samples after it in that fragment. Its fragments are as long as
// the graph cycle the game's own stream runs PipeWire at, so the recording lowers no
// quantum; a server may hold a fragment back for up to its length, so a stamp is late by at
// most that much.
class PassiveMonitor {
  public:
    PassiveMonitor(const std::string& address, const std::string& source) {
        loop_ = pa_threaded_mainloop_new();
        context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "krimpo-sound-bench");
        pa_context_connect(context_, address.c_str(), PA_CONTEXT_NOAUTOSPAWN, nullptr);
        pa_threaded_mainloop_start(loop_);
        pa_threaded_mainloop_lock(loop_);
        while (pa_context_get_state(context_) != PA_CONTEXT_READY) {
            if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context_))) {
                pa_threaded_mainloop_unlock(loop_);
                return;
            }
            pa_threaded_mainloop_unlock(loop_);
            std::this_thread::sleep_for(5ms);
            pa_threaded_mainloop_lock(loop_);
        }
        const pa_sample_spec format{PA_SAMPLE_S16LE, Rate, 2};
        stream_ = pa_stream_new(context_, "passive monitor", &format, nullptr);
        pa_stream_set_read_callback(stream_, &PassiveMonitor::OnRead, this);
        pa_buffer_attr attr{};
        attr.maxlength = static_cast<uint32_t>(-1);
        attr.fragsize = 256 * 4;
        pa_stream_connect_record(
            stream_, source.c_str(), &attr,
            static_cast<pa_stream_flags_t>(PA_STREAM_DONT_INHIBIT_AUTO_SUSPEND |
                                           PA_STREAM_ADJUST_LATENCY));
        pa_threaded_mainloop_unlock(loop_);
        ok_ = true;
    }
    ~PassiveMonitor() {
        pa_threaded_mainloop_lock(loop_);
        if (stream_ != nullptr) {
            pa_stream_disconnect(stream_);
            pa_stream_unref(stream_);
        }
        pa_context_disconnect(context_);
        pa_context_unref(context_);
        pa_threaded_mainloop_unlock(loop_);
        pa_threaded_mainloop_stop(loop_);
        pa_threaded_mainloop_free(loop_);
    }
    bool ok() const { return ok_; }
    void arm() {
        at_.store(0);
        armed_.store(true);
    }
    std::optional<Clock::time_point> stamp() const {
        const auto ns = at_.load();
        return ns == 0 ? std::nullopt : std::optional(Clock::time_point(Clock::duration(ns)));
    }

  private:
    static void OnRead(pa_stream* s, std::size_t, void* self) {
        auto* m = static_cast<PassiveMonitor*>(self);
        const auto now = Clock::now();
        const void* data = nullptr;
        std::size_t bytes = 0;
        while (pa_stream_readable_size(s) > 0 && pa_stream_peek(s, &data, &bytes) == 0) {
            if (bytes == 0) {
                break;
            }
            if (data != nullptr && m->armed_.load()) {
                const auto* samples = static_cast<const int16_t*>(data);
                const std::size_t count = bytes / 2;
                for (std::size_t i = 0; i < count; ++i) {
                    if (std::abs(samples[i]) > Threshold) {
                        const auto after = std::chrono::duration_cast<Clock::duration>(
                            std::chrono::duration<double>((count - i) / 2.0 / Rate));
                        m->at_.store((now - after).time_since_epoch().count());
                        m->armed_.store(false);
                        break;
                    }
                }
            }
            pa_stream_drop(s);
        }
    }

    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    bool ok_ = false;
    std::atomic<bool> armed_{false};
    std::atomic<Clock::rep> at_{0};
};

struct Row {
    std::string what;
    std::vector<double> latency;
    std::vector<double> call;
    int missed = 0;
};

std::string MedianP90Max(std::vector<double> v) {
    if (v.empty()) {
        return "-";
    }
    std::sort(v.begin(), v.end());
    char out[64];
    std::snprintf(out, sizeof out, "%.1f / %.1f / %.1f", v[v.size() / 2],
                  v[std::min(v.size() - 1, v.size() * 9 / 10)], v.back());
    return out;
}

// Cues one at a time, each after `quiet` of silence since the last one ended.
Row MeasureCues(const char* what, platform::PulseSoundService& sound, PassiveMonitor& monitor,
                const std::string& cue, int cues, std::chrono::milliseconds quiet) {
    Row row{what, {}, {}, 0};
    for (int i = 0; i < cues; ++i) {
        std::this_thread::sleep_for(quiet);
        monitor.arm();
        const auto start = Clock::now();
        sound.play(cue.c_str());
        row.call.push_back(Ms(Clock::now() - start) * 1000); // microseconds
        const auto end = start + 1s;
        while (!monitor.stamp() && Clock::now() < end) {
            std::this_thread::sleep_for(1ms);
        }
        if (const auto t = monitor.stamp()) {
            row.latency.push_back(Ms(*t - start));
        } else {
            ++row.missed;
        }
        std::fprintf(stderr, ".");
    }
    std::fprintf(stderr, "\n");
    return row;
}

struct Wakeups {
    double service = 0;
    std::map<std::string, double> server;
};

Wakeups MeasureWakeups(SoundServer& server, std::chrono::seconds window) {
    Wakeups w;
    std::map<pid_t, long> before;
    for (pid_t pid : server.pids()) {
        before[pid] = testsupport::ContextSwitches(pid);
    }
    const long mine = testsupport::ContextSwitches(0, false);
    std::this_thread::sleep_for(window);
    w.service = static_cast<double>(testsupport::ContextSwitches(0, false) - mine) / window.count();
    for (pid_t pid : server.pids()) {
        std::string name;
        std::ifstream("/proc/" + std::to_string(pid) + "/comm") >> name;
        w.server[name] =
            static_cast<double>(testsupport::ContextSwitches(pid) - before[pid]) / window.count();
    }
    return w;
}

void PrintWakeups(const char* what, const Wakeups& w) {
    std::printf("| %-44s | %7.1f |", what, w.service);
    for (const auto& [name, rate] : w.server) {
        std::printf(" %s %.1f", name.c_str(), rate);
    }
    std::printf(" |\n");
}

} // namespace

int main(int argc, char** argv) {
    const int cues = argc > 1 ? std::max(1, std::atoi(argv[1])) : 12;
    std::string pattern = (fs::temp_directory_path() / "krimpo-sb-XXXXXX").string();
    const fs::path dir = mkdtemp(pattern.data());
    const std::string cue = (dir / "cue.wav").string();
    WriteWav(cue, 300, 8000);
    platform::PulseSoundService::Options asTheGame; // the game's own quiet spell
    const auto spell = asTheGame.quietSpell;

    std::vector<Row> rows;
    std::vector<std::pair<std::string, Wakeups>> wakeups;
    for (const auto kind : {SoundServer::Kind::PipeWire, SoundServer::Kind::PulseAudio}) {
        SoundServer server((dir / (kind == SoundServer::Kind::PipeWire ? "pw" : "pa")).string(),
                           kind);
        if (!server.why().empty()) {
            std::fprintf(stderr, "bench: %s: %s\n", SoundServer::Name(kind), server.why().c_str());
            continue;
        }
        std::fprintf(stderr, "bench: %s\n", server.name());
        auto options = asTheGame;
        options.server = server.address();
        options.dataDirs = dir.string();
        auto sound = std::make_unique<platform::PulseSoundService>(options);
        auto monitor = std::make_unique<PassiveMonitor>(server.address(), server.monitor());
        if (!monitor->ok()) {
            std::fprintf(stderr, "bench: no monitor on %s\n", server.name());
            continue;
        }
        // The first cue makes the connection's stream; the rows time the ones after it.
        sound->play(cue.c_str());
        std::this_thread::sleep_for(1s);
        const auto idle = spell + 300ms + 1s; // the cue, the quiet spell, and a little more
        if (kind == SoundServer::Kind::PipeWire) {
            rows.push_back(
                MeasureCues("PipeWire, quiet (stream corked)", *sound, *monitor, cue, cues, idle));
            // Long enough for WirePlumber to suspend the idle sink.
            rows.push_back(
                MeasureCues("PipeWire, sink suspended", *sound, *monitor, cue, cues, idle + 5s));
            // Another program plays (silence) at a quantum of 1024 the whole time.
            const fs::path silence = dir / "silence.wav";
            WriteWav(silence, (cues + 4) * 4000, 0);
            const pid_t holder = server.spawn(
                {"pw-cat", "--playback", "--latency=1024", silence.string()}, "holder.log");
            std::this_thread::sleep_for(1s);
            rows.push_back(MeasureCues("PipeWire, another program at quantum 1024", *sound,
                                       *monitor, cue, cues, idle));
            ::kill(holder, SIGTERM);
            ::waitpid(holder, nullptr, 0);
        } else {
            rows.push_back(MeasureCues("PulseAudio 16 (stream corked when quiet)", *sound, *monitor,
                                       cue, cues, idle));
        }
        // Quiet: no monitor, nothing but the game's service and the server.
        monitor.reset();
        sound->play(cue.c_str());
        std::this_thread::sleep_for(10s);
        wakeups.emplace_back(std::string(server.name()) + ", 10-20 s after the last cue",
                             MeasureWakeups(server, 10s));
        const auto exit = Clock::now();
        sound.reset();
        std::fprintf(stderr, "bench: the service ended in %.2f ms\n", Ms(Clock::now() - exit));
    }

    std::printf("\nCue to the sink, ms (median / p90 / max), %d cues a row, cue 300 ms, quiet "
                "spell %lld ms\n",
                cues, static_cast<long long>(spell.count()));
    std::printf("| %-44s | %-20s | %-20s | %s |\n", "situation", "at the sink (ms)",
                "play call (us)", "missed");
    std::printf("|%s|%s|%s|%s|\n", std::string(46, '-').c_str(), std::string(22, '-').c_str(),
                std::string(22, '-').c_str(), std::string(8, '-').c_str());
    for (const auto& r : rows) {
        std::printf("| %-44s | %-20s | %-20s | %6d |\n", r.what.c_str(),
                    MedianP90Max(r.latency).c_str(), MedianP90Max(r.call).c_str(), r.missed);
    }
    std::printf("\nWake-ups per second (context switches)\n");
    std::printf("| %-44s | %-7s | %s |\n", "window", "service", "server processes");
    std::printf("|%s|%s|%s|\n", std::string(46, '-').c_str(), std::string(9, '-').c_str(),
                std::string(20, '-').c_str());
    for (const auto& [what, w] : wakeups) {
        PrintWakeups(what.c_str(), w);
    }
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    return 0;
}
