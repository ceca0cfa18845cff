// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/sound/pulse_connection.h"

#include "platform/sound/sound_log.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/proplist.h>
#include <pulse/rtclock.h>
#include <pulse/subscribe.h>
#include <pulse/timeval.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>

#include <sys/inotify.h>
#include <unistd.h>

namespace platform {

namespace {

// Nothing waits for an operation's answer: a hung server would hold us.
void Forget(pa_operation* operation) {
    // Dropping our reference does not cancel the operation: its callback still runs. Null means
    // that the request could not be made.
    if (operation != nullptr) {
        pa_operation_unref(operation);
    }
}

} // namespace

pa_time_event* StartTimer(pa_context* context, std::chrono::milliseconds delay,
                          pa_time_event_cb_t fire, void* data) {
    // The timer takes a point on libpulse's own clock, not a span: 2000 ms becomes 2,000,000 µs
    // added to now.
    const auto usec = static_cast<pa_usec_t>(delay.count()) * PA_USEC_PER_MSEC;
    return pa_context_rttime_new(context, pa_rtclock_now() + usec, fire, data);
}

void FreeTimer(pa_mainloop_api* api, pa_time_event*& timer) {
    if (timer != nullptr) {
        api->time_free(timer);
        // Cleared through the reference, so that a second call does nothing and a null member
        // reliably means no timer is pending.
        timer = nullptr;
    }
}

std::string PulseSocketPath(const std::optional<std::string>& server) {
    std::string address;
    if (server) {
        address = *server;
    } else if (const char* env = std::getenv("PULSE_SERVER"); env != nullptr && *env != 0) {
        address = env;
    } else if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run != nullptr && *run != 0) {
        return std::string(run) + "/pulse/native";
    } else {
        return {};
    }
    // The first of a list of servers; only a local socket can be watched.
    address = address.substr(0, address.find(' '));
    // "unix:/run/a tcp:b" has been cut to "unix:/run/a" and becomes "/run/a"; "tcp:b" has no
    // leading slash and gives an empty path.
    if (address.rfind("unix:", 0) == 0) {
        address.erase(0, 5);
    }
    return address.rfind('/', 0) == 0 ? address : std::string();
}

PulseConnection::PulseConnection(pa_mainloop_api* api, std::optional<std::string> server,
                                 std::chrono::milliseconds answerTimeout, Events events)
    : api_(api), server_(std::move(server)), answerTimeout_(answerTimeout),
      events_(std::move(events)) {}

PulseConnection::~PulseConnection() {
    // The timers, the watch and the context's callbacks all carry this object's address, so they
    // go before it does; the main loop must still exist here.
    stopWatching();
    drop();
}

void PulseConnection::connect() {
    if (context_ != nullptr) {
        return;
    }
    // Stamped before anything can fail, so that failed tries count towards the caller's pause
    // between tries as well.
    lastAttempt_ = std::chrono::steady_clock::now();
    pa_proplist* props = pa_proplist_new();
    pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, "Krimpo");
    pa_proplist_sets(props, PA_PROP_APPLICATION_ID, "krimpo");
    pa_proplist_sets(props, PA_PROP_APPLICATION_ICON_NAME, "krimpo");
    context_ = pa_context_new_with_proplist(api_, "Krimpo", props);
    pa_proplist_free(props);
    if (context_ == nullptr) {
        // This event comes from within connect() itself, so a caller has to look at context()
        // again afterwards.
        events_.lost(PA_ERR_INTERNAL, false);
        return;
    }
    pa_context_set_state_callback(context_, &PulseConnection::OnState, this);
    const char* server = server_ ? server_->c_str() : nullptr;
    if (pa_context_connect(context_, server, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        const int error = pa_context_errno(context_);
        drop();
        events_.lost(error, false);
        return;
    }
    // One limit spans both the connecting and the server's first answer: reaching PA_CONTEXT_READY
    // does not stop it, OnServerInfo does.
    answerTimer_ = StartTimer(context_, answerTimeout_, &PulseConnection::OnTimeout, this);
}

// Raises no event; callers that need one call lost themselves. The server's name, the PipeWire
// flag and the socket watch outlive the context.
void PulseConnection::drop() {
    FreeTimer(api_, answerTimer_);
    if (context_ != nullptr) {
        // Cleared first, because disconnecting changes the state and would otherwise enter OnState
        // again in the middle of the teardown.
        pa_context_set_state_callback(context_, nullptr, nullptr);
        pa_context_set_subscribe_callback(context_, nullptr, nullptr);
        pa_context_disconnect(context_);
        pa_context_unref(context_);
        context_ = nullptr;
    }
    ready_ = false;
    subscribed_ = false;
}

void PulseConnection::OnState(pa_context*, void* self) {
    auto* c = static_cast<PulseConnection*>(self);
    switch (pa_context_get_state(c->context_)) {
    case PA_CONTEXT_READY:
        // Ends the watch and any tries left over, but ready_ stays false until OnServerInfo has
        // found a sink.
        c->stopWatching();
        Forget(pa_context_get_server_info(c->context_, &PulseConnection::OnServerInfo, c));
        break;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED: {
        // Read before drop() releases the context that holds it. The drop must also precede
        // tryAgain(), which does nothing while context_ is set.
        const int error = pa_context_errno(c->context_);
        c->drop();
        c->events_.lost(error, false);
        c->tryAgain();
        break;
    }
    default:
        break;
    }
}

void PulseConnection::OnServerInfo(pa_context*, const pa_server_info* info, void* self) {
    auto* c = static_cast<PulseConnection*>(self);
    // OnServerChange may have several requests under way; once one has made us ready, later
    // answers must not raise the event again.
    if (info == nullptr || c->context_ == nullptr || c->ready_) {
        return;
    }
    // The server answers: it is not hung.
    FreeTimer(c->api_, c->answerTimer_);
    // A server that has just started may have no sink to play to yet (PipeWire names a
    // placeholder until its session manager has chosen one); a stream made then stays
    // unlinked, and the first cue with it.
    const char* sink = info->default_sink_name;
    if (sink == nullptr || *sink == 0 || *sink == '@') {
        // One subscription per context is enough, however many answers come without a sink; drop()
        // resets the flag for the next context.
        if (!c->subscribed_) {
            c->subscribed_ = true;
            pa_context_set_subscribe_callback(c->context_, &PulseConnection::OnServerChange, c);
            Forget(
                pa_context_subscribe(c->context_, PA_SUBSCRIPTION_MASK_SERVER, nullptr, nullptr));
        }
        return;
    }
    // Flag, name and PipeWire state are all set before the event, since its handler may read them.
    c->ready_ = true;
    c->serverName_ = info->server_name != nullptr ? info->server_name : "";
    // pipewire-pulse calls itself "PulseAudio (on PipeWire x.y.z)".
    c->onPipeWire_ = c->serverName_.find("PipeWire") != std::string::npos;
    qCDebug(lcSound, "libpulse, server \"%s\" %s", c->serverName_.c_str(),
            info->server_version != nullptr ? info->server_version : "");
    c->events_.ready();
}

void PulseConnection::OnServerChange(pa_context* context, pa_subscription_event_type_t, uint32_t,
                                     void* self) {
    auto* c = static_cast<PulseConnection*>(self);
    if (!c->ready_) {
        Forget(pa_context_get_server_info(context, &PulseConnection::OnServerInfo, c));
    }
}

void PulseConnection::OnTimeout(pa_mainloop_api*, pa_time_event*, const struct timeval*,
                                void* self) {
    auto* c = static_cast<PulseConnection*>(self);
    FreeTimer(c->api_, c->answerTimer_);
    // Dropped before the event, so that the handler finds no context. Unlike OnState, this path
    // does not call tryAgain().
    c->drop();
    c->events_.lost(PA_ERR_TIMEOUT, true);
}

void PulseConnection::reconnectWhenBack() {
    // Repeated losses keep the one watch, which lasts until a connection is made or this object
    // ends.
    if (watchFd_ >= 0) {
        return;
    }
    const std::filesystem::path socket = PulseSocketPath(server_);
    if (socket.empty()) {
        return; // a cue tries again
    }
    // The folder, not the socket: the socket is made anew by the server that comes back.
    watchFd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watchFd_ < 0) {
        return;
    }
    // IN_MOVED_TO also catches a socket renamed into place. Where the folder can't be watched, the
    // descriptor is closed, so that a later call starts afresh.
    if (::inotify_add_watch(watchFd_, socket.parent_path().c_str(), IN_CREATE | IN_MOVED_TO) < 0) {
        ::close(watchFd_);
        watchFd_ = -1;
        return;
    }
    // inotify reports names relative to the watched folder, so only the last part of the path is
    // kept to compare.
    socketName_ = socket.filename();
    watchEvent_ =
        api_->io_new(api_, watchFd_, PA_IO_EVENT_INPUT, &PulseConnection::OnSocketFolder, this);
}

void PulseConnection::OnSocketFolder(pa_mainloop_api*, pa_io_event*, int fd, pa_io_event_flags_t,
                                     void* self) {
    auto* c = static_cast<PulseConnection*>(self);
    alignas(inotify_event) char buffer[4096];
    bool back = false;
    // The descriptor does not block, so this drains what is queued and ends when read returns -1.
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) {
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            back = back || (event->len > 0 && c->socketName_ == event->name);
            // Records vary in length: a 16-byte header with a len of 16 puts the next one 32 bytes
            // on. len counts the padding after the name too.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    if (back) {
        // A fresh allowance for each appearance of the socket: up to ten tries, each after a 50 ms
        // wait, the first included. OnState asks for the next one when a try is refused.
        c->triesLeft_ = 10;
        c->tryAgain();
    }
}

// A server makes its socket before it listens on it: a refused try is made again shortly.
void PulseConnection::tryAgain() {
    // The count is zero unless the socket has been seen to come back, so an ordinary failure
    // through OnState schedules nothing here.
    if (context_ != nullptr || triesLeft_ <= 0 || retryTimer_ != nullptr) {
        return;
    }
    --triesLeft_;
    timeval at{};
    // time_new takes wall-clock time, unlike the timers from StartTimer.
    pa_gettimeofday(&at);
    pa_timeval_add(&at, 50 * PA_USEC_PER_MSEC);
    retryTimer_ = api_->time_new(
        api_, &at,
        [](pa_mainloop_api* api, pa_time_event* e, const struct timeval*, void* self) {
            auto* c = static_cast<PulseConnection*>(self);
            api->time_free(e);
            // Cleared before connect(), as a set retryTimer_ would keep tryAgain() from scheduling
            // another try after a refusal.
            c->retryTimer_ = nullptr;
            c->connect();
        },
        this);
}

void PulseConnection::stopWatching() {
    triesLeft_ = 0;
    FreeTimer(api_, retryTimer_);
    if (watchEvent_ != nullptr) {
        // The main loop lets go of the descriptor before it is closed, or it would go on polling a
        // number that may since belong to another file.
        api_->io_free(watchEvent_);
        watchEvent_ = nullptr;
    }
    if (watchFd_ >= 0) {
        ::close(watchFd_);
        watchFd_ = -1;
    }
}

} // namespace platform
