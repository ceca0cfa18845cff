// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Input that arrives while pauses nest past their bound: it waits here, in order, and is handed
// on one event at a time once the depth has fallen back, without waiting for further input.
#pragma once

#include "platform/loop/loop_state.h"

#include <QEvent>
#include <QObject>
#include <QPointer>

#include <deque>
#include <memory>

namespace platform {

class DeferredInput : public QObject {
  public:
    // Watches the application's input from now on.
    explicit DeferredInput(LoopState& state);
    ~DeferredInput() override;
    DeferredInput(const DeferredInput&) = delete;
    DeferredInput& operator=(const DeferredInput&) = delete;

    // Hands the oldest waiting event to its window, unless the depth is still past the bound.
    // Its handler runs inside this call. False when nothing was handed on.
    bool replayOne();
    int waiting() const { return static_cast<int>(queue_.size()); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void customEvent(QEvent* event) override;

  private:
    struct Waiting {
        QPointer<QObject> window;
        std::unique_ptr<QEvent> event;
    };

    void kick();

    LoopState& state_;
    std::deque<Waiting> queue_;
    const QEvent* replaying_ = nullptr;
    bool kickPosted_ = false;
};

} // namespace platform
