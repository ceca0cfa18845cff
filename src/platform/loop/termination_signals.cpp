// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/loop/termination_signals.h"

#include <sys/socket.h>
#include <unistd.h>

#include <csignal>

namespace platform {

namespace {

// At file scope because a signal handler receives no object; end 0 is read, end 1 written, and -1
// means closed.
int signalPipe[2] = {-1, -1};
constexpr int Signals[] = {SIGTERM, SIGINT, SIGHUP};

void OnSignal(int) {
    const char byte = 1;
    // Only async-signal-safe work here; the GUI thread does the rest.
    [[maybe_unused]] const auto n = write(signalPipe[1], &byte, 1);
}

} // namespace

TerminationSignals::TerminationSignals(std::function<void()> onSignal)
    : onSignal_(std::move(onSignal)) {
    // Non-blocking, so a full buffer cannot stall the signal handler and the draining loop below
    // ends once nothing is left. On failure the signals keep their previous action.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalPipe) != 0) {
        return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
        char buffer[16];
        // Empties the socket first, so several signals arriving together may give a single
        // callback.
        while (read(signalPipe[0], buffer, sizeof buffer) > 0) {
        }
        if (onSignal_) {
            onSignal_();
        }
    });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int s : Signals) {
        sigaction(s, &action, nullptr);
    }
}

TerminationSignals::~TerminationSignals() {
    // Default actions return before the descriptors close, so OnSignal cannot write to a closed or
    // reused one.
    for (int s : Signals) {
        signal(s, SIG_DFL);
    }
    notifier_.reset();
    for (int& fd : signalPipe) {
        if (fd >= 0) {
            close(fd);
            fd = -1;
        }
    }
}

} // namespace platform
