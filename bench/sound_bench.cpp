// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Measures the game's sound against private sound servers, the way a player hears it: how long
// after a press on a dial of the real window (offscreen, with the program's own services, so
// the handler and its picture load count) the cue's first loud sample reaches the null sink,
// heard in a passive recording of the sink's monitor (one that neither keeps the sink awake
// nor lowers PipeWire's quantum), how long the handler takes from the press to the play call,
// and how often the service's thread and the server's processes wake up once the game is
// quiet.
//
// Situations, each cue after a quiet spell: PipeWire with the stream corked and the sink
// idle; PipeWire with the sink suspended by WirePlumber; PipeWire while another program
// holds the graph at a quantum of 1024; PulseAudio with the stream corked.
//
//   sound_bench [CUES]     CUES (default 12) cues per situation
#include "game/game_state.h"
#include "main/program_services.h"
#include "main/program_startup.h"
#include "platform/sound/pulse_sound_service.h"
#include "support/context_switches.h"
#include "support/sound_server.h"

#include <QApplication>
#include <QMouseEvent>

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

#include <stdlib.h>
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
    std::vector<double> call; // press to the play call, in the handler
    int missed = 0;
};

// Stamps the handler's play call on its way to the program's sound service.
class StampedSound : public platform::SoundService {
  public:
    explicit StampedSound(platform::SoundService& real) : real_(real) {}
    bool play(const char* fileName) override {
        called = Clock::now();
        return real_.play(fileName);
    }
    Clock::time_point called;

  private:
    platform::SoundService& real_;
};

// The program's window and services, offscreen, in a folder with the game's files; a game is
// started, so that the dials take presses.
class Game {
  public:
    Game()
        : services_([] {}), sound_(services_.sound),
          window_(state_, Services{services_.ticks, services_.pump, sound_, services_.random,
                                   services_.dialogs, services_.guard, services_.loop,
                                   services_.programInfo}) {
        window_.form().show();
        window_.form().BitBtn1->click();
        Pump(500ms);
    }

    // Presses the first dial with the left button, as the window system would hand it on,
    // and lets the handler run its pause; returns the time of the press.
    Clock::time_point press() {
        QWidget* dial = window_.form().Image1;
        const QPointF at(dial->width() / 2.0, dial->height() / 2.0);
        QMouseEvent down(QEvent::MouseButtonPress, at, dial->mapToGlobal(at), Qt::LeftButton,
                         Qt::LeftButton, Qt::NoModifier);
        QMouseEvent up(QEvent::MouseButtonRelease, at, dial->mapToGlobal(at), Qt::LeftButton,
                       Qt::NoButton, Qt::NoModifier);
        const auto pressed = Clock::now();
        QApplication::sendEvent(dial, &down);
        QApplication::sendEvent(dial, &up);
        Pump(1200ms); // the dial's pause, if the press was queued
        return pressed;
    }
    Clock::time_point called() const { return sound_.called; }

    static void Pump(std::chrono::milliseconds length) {
        const auto end = Clock::now() + length;
        while (Clock::now() < end) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            std::this_thread::sleep_for(1ms);
        }
    }

  private:
    game::GameState state_;
    ProgramServices services_;
    StampedSound sound_;
    ProgramStartup window_;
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

// Presses one at a time, each after `quiet` of silence since the last cue ended.
Row MeasureCues(const char* what, Game& game, PassiveMonitor& monitor, int cues,
                std::chrono::milliseconds quiet) {
    Row row{what, {}, {}, 0};
    for (int i = 0; i < cues; ++i) {
        std::this_thread::sleep_for(quiet);
        monitor.arm();
        // The handler's pause runs inside: by its end the cue has long reached the sink.
        const auto start = game.press();
        row.call.push_back(Ms(game.called() - start));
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
    // The game's files, with the dial's cue a tone whose first sample is already loud.
    const fs::path game = dir / "game";
    fs::create_directories(game);
    for (const auto& e : fs::directory_iterator(KRIMPO_DATA_DIR)) {
        fs::copy_file(e.path(), game / e.path().filename());
    }
    WriteWav(game / "laser.wav", 300, 8000);
    // libpulse's cookie in a home of the bench's own; the window offscreen.
    fs::create_directories(dir / "home");
    setenv("HOME", (dir / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir / "home/.config").c_str(), 1);
    unsetenv("SDL_AUDIODRIVER");
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    fs::current_path(game);
    QApplication app(argc, argv);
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
        setenv("PULSE_SERVER", server.address().c_str(), 1);
        auto monitor = std::make_unique<PassiveMonitor>(server.address(), server.monitor());
        if (!monitor->ok()) {
            std::fprintf(stderr, "bench: no monitor on %s\n", server.name());
            continue;
        }
        // Starting the game makes the connection and its stream; the rows time the presses
        // after it.
        auto window = std::make_unique<Game>();
        std::this_thread::sleep_for(3s);
        // The cue, the quiet spell and a little more, less the dial's pause before it.
        const auto idle = spell + 300ms;
        if (kind == SoundServer::Kind::PipeWire) {
            rows.push_back(
                MeasureCues("PipeWire, quiet (stream corked)", *window, *monitor, cues, idle));
            // Long enough for WirePlumber to suspend the idle sink.
            rows.push_back(
                MeasureCues("PipeWire, sink suspended", *window, *monitor, cues, idle + 5s));
            // Another program plays (silence) at a quantum of 1024 the whole time.
            const fs::path silence = dir / "silence.wav";
            WriteWav(silence, (cues + 4) * 4000, 0);
            const pid_t holder = server.spawn(
                {"pw-cat", "--playback", "--latency=1024", silence.string()}, "holder.log");
            std::this_thread::sleep_for(1s);
            rows.push_back(MeasureCues("PipeWire, another program at quantum 1024", *window,
                                       *monitor, cues, idle));
            ::kill(holder, SIGTERM);
            ::waitpid(holder, nullptr, 0);
        } else {
            rows.push_back(MeasureCues("PulseAudio 16 (stream corked when quiet)", *window,
                                       *monitor, cues, idle));
        }
        // Quiet: no monitor, nothing but the game and the server.
        monitor.reset();
        window->press();
        std::this_thread::sleep_for(9s);
        wakeups.emplace_back(std::string(server.name()) + ", 10-20 s after the last cue",
                             MeasureWakeups(server, 10s));
        const auto exit = Clock::now();
        window.reset();
        std::fprintf(stderr, "bench: the window and its services ended in %.2f ms\n",
                     Ms(Clock::now() - exit));
    }

    std::printf("\nDial press to the sink, ms (median / p90 / max), %d presses a row, cue 300 ms, "
                "quiet spell %lld ms\n",
                cues, static_cast<long long>(spell.count()));
    std::printf("| %-44s | %-20s | %-23s | %s |\n", "situation", "at the sink (ms)",
                "press to play call (ms)", "missed");
    std::printf("|%s|%s|%s|%s|\n", std::string(46, '-').c_str(), std::string(22, '-').c_str(),
                std::string(25, '-').c_str(), std::string(8, '-').c_str());
    for (const auto& r : rows) {
        std::printf("| %-44s | %-20s | %-23s | %6d |\n", r.what.c_str(),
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
