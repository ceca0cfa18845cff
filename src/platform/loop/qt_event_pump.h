// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The event pump on Qt's event loop: what a pause runs to keep the window answering.
#pragma once

#include "platform/event_pump.h"
#include "platform/loop/deferred_input.h"
#include "platform/loop/loop_state.h"

#include <QSocketNotifier>

#include <memory>

namespace platform {

// Dispatches through the thread's Qt event dispatcher and sleeps in it while nothing is
// pending, so a pause costs no processor time. The wake-up is a kernel timer: QTimer, even
// a precise one, fires late. Past the nesting bound, input waits in a queue of the
// pump's own and goes on, one event per poll, as soon as the depth has fallen back.
class QtEventPump : public EventPump {
  public:
    explicit QtEventPump(LoopState& state);
    ~QtEventPump() override;
    QtEventPump(const QtEventPump&) = delete;
    QtEventPump& operator=(const QtEventPump&) = delete;

    void pauseStarts() override { wakeOwed_ = true; }

    // Input events waiting for the depth to fall back.
    int deferredInput() const { return deferred_.waiting(); }

  private:
    void poll(int32_t maxWaitMs) override;
    void arm(int64_t deadlineNs);

    int timerFd_ = -1;
    std::unique_ptr<QSocketNotifier> wake_;
    int64_t deadlineNs_ = 0; // of the innermost poll; 0 when none waits
    bool wakeOwed_ = false;
    DeferredInput deferred_;
};

} // namespace platform
