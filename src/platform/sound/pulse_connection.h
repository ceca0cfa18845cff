// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The sound service's connection to its server, on the service's libpulse main loop: made,
// given up when the server does not answer in time, and made again as soon as the server's
// socket comes back, so that the first cue after a restart finds it at hand.
#pragma once

#include <pulse/def.h>
#include <pulse/mainloop-api.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

struct pa_context;
struct pa_server_info;

namespace platform {

class PulseConnection {
  public:
    struct Events {
        std::function<void()> ready; // connected, and the server's name known
        std::function<void(int error, bool timedOut)> lost; // gone, never there, or hung
    };

    PulseConnection(pa_mainloop_api* api, std::optional<std::string> server,
                    std::chrono::milliseconds answerTimeout, Events events);
    ~PulseConnection();
    PulseConnection(const PulseConnection&) = delete;
    PulseConnection& operator=(const PulseConnection&) = delete;

    // Starts connecting; the answer comes as an event. Does nothing while a connection stands.
    void connect();
    void drop();
    // Watches for the server's socket to come back, and connects when it does.
    void reconnectWhenBack();

    pa_context* context() const { return context_; }
    bool ready() const { return ready_; }
    bool onPipeWire() const { return onPipeWire_; }
    const std::string& serverName() const { return serverName_; }
    std::chrono::steady_clock::time_point lastAttempt() const { return lastAttempt_; }

  private:
    static void OnState(pa_context* c, void* self);
    static void OnServerInfo(pa_context* c, const pa_server_info* info, void* self);
    static void OnServerChange(pa_context* c, pa_subscription_event_type_t, uint32_t, void* self);
    static void OnTimeout(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self);
    static void OnSocketFolder(pa_mainloop_api*, pa_io_event*, int fd, pa_io_event_flags_t,
                               void* self);
    void stopWatching();
    void tryAgain();

    pa_mainloop_api* api_;
    const std::optional<std::string> server_;
    const std::chrono::milliseconds answerTimeout_;
    Events events_;

    pa_context* context_ = nullptr;
    bool ready_ = false;
    bool subscribed_ = false;
    pa_time_event* answerTimer_ = nullptr;
    std::string serverName_;
    bool onPipeWire_ = false;
    std::chrono::steady_clock::time_point lastAttempt_{};

    int watchFd_ = -1;
    pa_io_event* watchEvent_ = nullptr;
    std::string socketName_;
    int triesLeft_ = 0;
    pa_time_event* retryTimer_ = nullptr;
};

// A one-shot timer on the context's main loop, and its end; the timer's callback frees it with
// the second.
pa_time_event* StartTimer(pa_context* context, std::chrono::milliseconds delay,
                          pa_time_event_cb_t fire, void* data);
void FreeTimer(pa_mainloop_api* api, pa_time_event*& timer);

// The socket a libpulse client connects to for the server (in the form of PULSE_SERVER, or
// unset for the desktop's own): a path, or empty where it is no local socket.
std::string PulseSocketPath(const std::optional<std::string>& server);

} // namespace platform
