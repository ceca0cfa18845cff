// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// A sound server of the machine's own kind, private to a test: PipeWire with pipewire-pulse
// and WirePlumber where pipewire-pulse is installed, PulseAudio otherwise. It runs in a
// folder of the test's with its own runtime directory, home and D-Bus, and has one null
// sink, "krimpo-null", whose monitor shows what the server played.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace testsupport {

class SoundServer {
  public:
    enum class Kind { PipeWire, PulseAudio };

    // The kind this machine runs, or the one KRIMPO_SOUND_SERVER names ("pipewire" or
    // "pulseaudio"), so that a machine with both can test both.
    static Kind MachineKind();
    static const char* Name(Kind kind);

    // Starts the server and waits until its null sink is the default; why() tells what
    // went wrong otherwise.
    explicit SoundServer(std::string dir);
    SoundServer(std::string dir, Kind kind);
    ~SoundServer();
    SoundServer(const SoundServer&) = delete;
    SoundServer& operator=(const SoundServer&) = delete;

    const std::string& why() const { return why_; }
    Kind kind() const { return kind_; }
    const char* name() const { return Name(kind_); }
    // The address a libpulse client is given, in the form of PULSE_SERVER.
    std::string address() const { return "unix:" + dir_ + "/run/pulse/native"; }
    std::string monitor() const { return "krimpo-null.monitor"; }

    // The processes of the server itself (not its D-Bus), for signals and wake-up counts.
    std::vector<pid_t> pids() const;
    // Sends the signal to every process of the server; SIGKILL and SIGTERM also wait for
    // them to end.
    void signal(int signal);
    // Starts it again after it ended, in the same folder and on the same socket.
    bool restart();

    // Starts a program as a client of the server, in its environment, writing to log in its
    // folder; the caller ends it.
    pid_t spawn(const std::vector<std::string>& argv, const std::string& log);

  private:
    bool start();
    void stopAll();

    std::string dir_;
    Kind kind_;
    std::string why_;
    pid_t dbus_ = -1;
    std::vector<pid_t> server_;
};

// Asks the server at address for its default sink; empty when it does not answer within
// the timeout.
std::string DefaultSink(const std::string& address, std::chrono::milliseconds timeout);

} // namespace testsupport
