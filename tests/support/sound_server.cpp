// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/sound_server.h"

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string_view>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs a sound server of the test's own, PipeWire or PulseAudio, with its configuration, sockets
// and logs under one folder and a null sink to play to. The constructor writes the configuration
// and calls start(), which spawns the processes in the order they depend on each other and then
// asks as a client, through DefaultSink(), whether the null sink is up. A failed start leaves its
// reason in why_. The server's processes are in server_, which signal() ends and empties; the
// session bus is kept apart in dbus_ and outlives a restart.
extern char** environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace testsupport {

namespace {

bool OnPath(const char* program) {
    const char* path = std::getenv("PATH");
    std::string rest = path != nullptr ? path : "/usr/bin:/bin";
    // The min turns "no more colons" into the end of the string. For "/a:/b", 5 characters long,
    // start goes 0, 3, 6, and 6 ends the loop after the last entry.
    for (std::size_t start = 0; start <= rest.size();) {
        const std::size_t colon = std::min(rest.find(':', start), rest.size());
        const fs::path candidate = fs::path(rest.substr(start, colon - start)) / program;
        if (::access(candidate.c_str(), X_OK) == 0) {
            return true;
        }
        start = colon + 1;
    }
    return false;
}

// Asks before it looks at the clock, so done() is called at least once even with a timeout of
// zero.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto end = Clock::now() + timeout;
    while (!done()) {
        if (Clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// Works for the test's own children only. waitpid gives 0 while the child exists, stopped or
// running; once it has ended, this call reaps it, and later calls get -1, which is also "not
// alive".
bool Alive(pid_t pid) {
    int status = 0;
    return ::waitpid(pid, &status, WNOHANG) == 0;
}

// The last 600 bytes, enough for a failure message; a log that cannot be opened gives an empty
// string.
std::string Tail(const fs::path& log) {
    std::ifstream in(log);
    std::string all((std::istreambuf_iterator<char>(in)), {});
    return all.size() > 600 ? all.substr(all.size() - 600) : all;
}

// PipeWire has no null sink of its own; this one is the only sink, so the session manager
// makes it the default.
constexpr const char* NullSinkConf = R"(context.objects = [
    { factory = adapter
        args = {
            factory.name     = support.null-audio-sink
            node.name        = "krimpo-null"
            node.description = "Krimpo test sink"
            media.class      = Audio/Sink
            audio.position   = [ FL FR ]
            audio.rate       = 48000
            monitor.channel-volumes = true
        }
    }
]
)";

// The session manager leaves the machine's devices alone: the test's server has its null
// sink only, and the device monitors would wake it whenever any program on the machine
// closed a file in /dev.
constexpr const char* NoDevicesLua = R"(alsa_monitor.enabled = false
v4l2_monitor.enabled = false
libcamera_monitor.enabled = false
)";
constexpr const char* NoBluetoothLua = "bluez_monitor.enabled = false\n";

} // namespace

// KRIMPO_SOUND_SERVER decides if it is set and not empty: "pulseaudio" means PulseAudio, and any
// other value PipeWire.
SoundServer::Kind SoundServer::MachineKind() {
    if (const char* asked = std::getenv("KRIMPO_SOUND_SERVER"); asked != nullptr && *asked != 0) {
        return std::string_view(asked) == "pulseaudio" ? Kind::PulseAudio : Kind::PipeWire;
    }
    return OnPath("pipewire-pulse") ? Kind::PipeWire : Kind::PulseAudio;
}

const char* SoundServer::Name(Kind kind) {
    return kind == Kind::PipeWire ? "PipeWire (pipewire-pulse, WirePlumber)" : "PulseAudio";
}

SoundServer::SoundServer(std::string dir) : SoundServer(std::move(dir), MachineKind()) {}

SoundServer::SoundServer(std::string dir, Kind kind) : dir_(std::move(dir)), kind_(kind) {
    fs::create_directories(dir_ + "/run/pulse");
    // Mode 0700, which the XDG specification asks of a runtime directory; spawn() passes this
    // folder as XDG_RUNTIME_DIR.
    fs::permissions(dir_ + "/run", fs::perms::owner_all);
    fs::create_directories(dir_ + "/home/.config/pipewire/pipewire.conf.d");
    std::ofstream(dir_ + "/home/.config/pipewire/pipewire.conf.d/krimpo-null.conf") << NullSinkConf;
    fs::create_directories(dir_ + "/home/.config/wireplumber/main.lua.d");
    fs::create_directories(dir_ + "/home/.config/wireplumber/bluetooth.lua.d");
    std::ofstream(dir_ + "/home/.config/wireplumber/main.lua.d/51-krimpo-test.lua") << NoDevicesLua;
    std::ofstream(dir_ + "/home/.config/wireplumber/bluetooth.lua.d/51-krimpo-test.lua")
        << NoBluetoothLua;
    start();
}

SoundServer::~SoundServer() {
    stopAll();
}

// Returns without waiting for the program to come up. One that cannot be executed shows only as a
// child that exits with 127, so start() has to look for a sign of life itself.
pid_t SoundServer::spawn(const std::vector<std::string>& argv, const std::string& log) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string_view entry(*e);
        const std::string_view name = entry.substr(0, entry.find('='));
        // Leaves out what would lead the server to the user's own session, its sockets, settings
        // and displays. The rest, PATH included, is passed on.
        if (name != "HOME" && name != "DISPLAY" && name != "WAYLAND_DISPLAY" &&
            name.rfind("XDG_", 0) != 0 && name.rfind("PULSE_", 0) != 0 &&
            name.rfind("PIPEWIRE_", 0) != 0 && name != "DBUS_SESSION_BUS_ADDRESS") {
            env.emplace_back(entry);
        }
    }
    env.push_back("HOME=" + dir_ + "/home");
    env.push_back("XDG_RUNTIME_DIR=" + dir_ + "/run");
    env.push_back("XDG_CONFIG_HOME=" + dir_ + "/home/.config");
    env.push_back("XDG_STATE_HOME=" + dir_ + "/home/.local/state");
    env.push_back("XDG_CACHE_HOME=" + dir_ + "/home/.cache");
    env.push_back("XDG_DATA_HOME=" + dir_ + "/home/.local/share");
    env.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=" + dir_ + "/run/bus");
    std::vector<char*> args;
    for (const auto& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    std::vector<char*> envp;
    // These pointers lead into env's strings, so env must not change between here and the exec.
    for (auto& e : env) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid == 0) {
        // Appends, so after a restart the log still has the earlier run, and Tail() shows the
        // newest lines.
        const int out = ::open((dir_ + "/" + log).c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        const int in = ::open("/dev/null", O_RDONLY);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(out, 2);
        // Its own process group: a signal for the test is none of the server's business.
        ::setpgid(0, 0);
        ::execvpe(args[0], args.data(), envp.data());
        ::_exit(127);
    }
    return pid;
}

// On failure, the processes spawned so far stay in server_, where signal() or stopAll() still
// finds them.
bool SoundServer::start() {
    why_.clear();
    for (const char* program :
         kind_ == Kind::PipeWire
             ? std::vector<const char*>{"pipewire", "pipewire-pulse", "wireplumber", "dbus-daemon"}
             : std::vector<const char*>{"pulseaudio"}) {
        if (!OnPath(program)) {
            why_ = std::string(program) + " is not installed";
            return false;
        }
    }
    const std::string run = dir_ + "/run";
    if (kind_ == Kind::PipeWire) {
        // WirePlumber ends without a session bus.
        if (dbus_ < 0 || !Alive(dbus_)) {
            // A socket file left by a dead bus would end the wait below at once.
            fs::remove(run + "/bus");
            dbus_ = spawn({"dbus-daemon", "--session", "--nofork", "--nopidfile",
                           "--address=unix:path=" + run + "/bus"},
                          "dbus.log");
            if (!WaitFor([&] { return fs::exists(run + "/bus"); }, 10s)) {
                why_ = "dbus-daemon did not start: " + Tail(dir_ + "/dbus.log");
                return false;
            }
        }
        server_.push_back(spawn({"pipewire"}, "pipewire.log"));
        // The next two are clients of pipewire and connect to this socket, so it must exist before
        // they are spawned.
        if (!WaitFor([&] { return fs::exists(run + "/pipewire-0"); }, 10s)) {
            why_ = "pipewire did not start: " + Tail(dir_ + "/pipewire.log");
            return false;
        }
        server_.push_back(spawn({"wireplumber"}, "wireplumber.log"));
        server_.push_back(spawn({"pipewire-pulse"}, "pipewire-pulse.log"));
    } else {
        // Without daemonizing, the spawned pid stays the server's own, which signal() relies on.
        // "-n" skips the default script, so the modules come from this command line, and the idle
        // time of -1 keeps the server up without clients.
        server_.push_back(spawn(
            {"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
             "--disable-shm=yes", "-F", "/dev/null",
             "--load=module-null-sink sink_name=krimpo-null rate=48000",
             // As on a desktop, an idle sink is suspended, and renders no more.
             "--load=module-suspend-on-idle timeout=1",
             "--load=module-native-protocol-unix socket=" + run + "/pulse/native auth-anonymous=1"},
            "pulseaudio.log"));
    }
    // One question tests the whole chain: for PipeWire, pipewire-pulse must answer and WirePlumber
    // must have chosen the sink.
    const std::string sink = DefaultSink(address(), 15s);
    if (sink != "krimpo-null") {
        why_ = std::string(name()) + " did not come up with its null sink (default sink \"" + sink +
               "\")";
        return false;
    }
    return true;
}

std::vector<pid_t> SoundServer::pids() const {
    return server_;
}

// A signal such as SIGSTOP is only sent, and server_ keeps its pids. After SIGKILL or SIGTERM it
// also waits for each process, up to 5 s before forcing it, and clears up for the next start().
void SoundServer::signal(int signal) {
    for (pid_t pid : server_) {
        ::kill(pid, signal);
    }
    if (signal != SIGKILL && signal != SIGTERM) {
        return;
    }
    for (pid_t pid : server_) {
        // Alive() has already reaped a process that ended in time; only one that did not needs the
        // waitpid below.
        if (!WaitFor([pid] { return !Alive(pid); }, 5s)) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    server_.clear();
    // The next start must not find the old socket's file and take it for the new server.
    fs::remove(dir_ + "/run/pulse/native");
    fs::remove(dir_ + "/run/pipewire-0");
    fs::remove(dir_ + "/run/pipewire-0.lock");
}

bool SoundServer::restart() {
    // The bus is not in server_, so it runs on and start() uses it again.
    signal(SIGKILL);
    return start();
}

void SoundServer::stopAll() {
    for (pid_t pid : server_) {
        ::kill(pid, SIGCONT);
    }
    signal(SIGKILL);
    // The bus goes after its client WirePlumber. With dbus_ at -1 and server_ empty, a second call
    // finds nothing to end.
    if (dbus_ > 0) {
        ::kill(dbus_, SIGKILL);
        ::waitpid(dbus_, nullptr, 0);
        dbus_ = -1;
    }
}

// Returns at once when the null sink is the default. Any other name is kept and the question asked
// again, so at the timeout the caller gets the last name seen, or an empty string if no server
// answered.
std::string DefaultSink(const std::string& address, std::chrono::milliseconds timeout) {
    const auto end = Clock::now() + timeout;
    std::string sink;
    // The server may still be starting: connect again until it answers.
    while (Clock::now() < end) {
        // A context that failed cannot be connected again, so every try makes a new one.
        pa_mainloop* loop = pa_mainloop_new();
        pa_context* context = pa_context_new(pa_mainloop_get_api(loop), "krimpo-test");
        std::optional<std::string> answer;
        bool asked = false;
        // Without this flag the client library might start a server of its own when none answers.
        if (pa_context_connect(context, address.c_str(), PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
            while (Clock::now() < end && !answer) {
                const auto state = pa_context_get_state(context);
                if (!PA_CONTEXT_IS_GOOD(state)) {
                    break;
                }
                if (state == PA_CONTEXT_READY && !asked) {
                    asked = true;
                    // Dropping the reference does not cancel the request: the callback runs later,
                    // from the dispatch below on this same thread, while answer is still in scope.
                    // An empty name counts as an answer too and ends the inner loop.
                    pa_operation_unref(pa_context_get_server_info(
                        context,
                        [](pa_context*, const pa_server_info* info, void* out) {
                            auto* a = static_cast<std::optional<std::string>*>(out);
                            *a = info != nullptr && info->default_sink_name != nullptr
                                     ? info->default_sink_name
                                     : "";
                        },
                        &answer));
                }
                // The timeout is in microseconds: after 20 ms without events the poll returns, so
                // the deadline is still checked when the server is silent.
                pa_mainloop_prepare(loop, 20000);
                pa_mainloop_poll(loop);
                pa_mainloop_dispatch(loop);
            }
        }
        // The context uses the loop's API, so the loop is freed last.
        pa_context_disconnect(context);
        pa_context_unref(context);
        pa_mainloop_free(loop);
        if (answer) {
            sink = *answer;
            // Without a session manager's choice yet, PipeWire names a placeholder.
            if (sink == "krimpo-null") {
                return sink;
            }
        }
        std::this_thread::sleep_for(50ms);
    }
    return sink;
}

} // namespace testsupport
