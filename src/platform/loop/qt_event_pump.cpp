// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/loop/qt_event_pump.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>

#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <ctime>

namespace platform {

namespace {

int64_t MonotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t{ts.tv_sec} * 1000000000 + ts.tv_nsec;
}

} // namespace

QtEventPump::QtEventPump(LoopState& state) : EventPump(state), deferred_(state) {
    timerFd_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (timerFd_ >= 0) {
        wake_ = std::make_unique<QSocketNotifier>(timerFd_, QSocketNotifier::Read);
        QObject::connect(wake_.get(), &QSocketNotifier::activated, [fd = timerFd_] {
            uint64_t expirations = 0;
            while (read(fd, &expirations, sizeof expirations) < 0 && errno == EINTR) {
            }
        });
    }
}

QtEventPump::~QtEventPump() {
    wake_.reset();
    if (timerFd_ >= 0) {
        close(timerFd_);
    }
}

void QtEventPump::arm(int64_t deadlineNs) {
    if (timerFd_ < 0) {
        return;
    }
    itimerspec timer{};
    if (deadlineNs > 0) {
        timer.it_value.tv_sec = static_cast<time_t>(deadlineNs / 1000000000);
        timer.it_value.tv_nsec = static_cast<long>(deadlineNs % 1000000000);
    }
    timerfd_settime(timerFd_, TFD_TIMER_ABSTIME, &timer, nullptr);
}

void QtEventPump::poll(int32_t maxWaitMs) {
    // The first poll of a pause: the window system's events that came in one batch with the
    // one that started this handler are queued behind it, and Qt's dispatcher looks at that
    // queue again only when woken. Without this they would wait for the whole pause.
    if (wakeOwed_) {
        wakeOwed_ = false;
        if (auto* dispatcher = QCoreApplication::eventDispatcher()) {
            dispatcher->wakeUp();
        }
    }
    // Input that waited past the bound comes first, one event per poll, in its order.
    if (deferred_.replayOne()) {
        return;
    }

    // A nested pause re-arms the one timer for itself; the outer deadline comes back after it.
    const int64_t outer = deadlineNs_;
    deadlineNs_ = MonotonicNs() + int64_t{maxWaitMs > 0 ? maxWaitMs : 0} * 1000000 + 1;
    arm(deadlineNs_);

    // Never ExcludeUserInputEvents: Qt's X11 backend counts the window manager's close among
    // the user's input, holds it back with the rest, and nothing wakes the loop for it again.
    if (timerFd_ >= 0) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    } else {
        // No kernel timer: never block, so the pause cannot oversleep.
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }

    deadlineNs_ = outer;
    arm(deadlineNs_);
}

} // namespace platform
