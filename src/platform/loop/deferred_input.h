// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Input that arrives while pauses nest past their bound: it waits here, in order, and is handed
// on one event at a time once the depth has fallen back, without waiting for further input.
#pragma once

#include "platform/loop/loop_state.h"

#include <QEvent>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QPointingDevice>

#include <deque>
#include <memory>
#include <optional>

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
    // A mouse event as it came in, kept by value: a copy of Qt's event would share its
    // point with the device's current one, whose positions every later mouse event
    // overwrites, so a release handed on after a burst would land where the pointer went
    // next, outside the button it was pressed on.
    struct MouseInput {
        QEvent::Type type;
        QPointF position;
        QPointF scenePosition;
        QPointF globalPosition;
        Qt::MouseButton button;
        Qt::MouseButtons buttons;
        Qt::KeyboardModifiers modifiers;
        Qt::MouseEventSource source;
        QPointer<const QPointingDevice> device;
        quint64 timestamp;
        bool doubleClick; // the press that comes with a double click, which widgets skip
    };
    struct Waiting {
        QPointer<QObject> window;
        std::unique_ptr<QEvent> event; // keys, which carry no point
        std::optional<MouseInput> mouse;
    };

    void kick();

    LoopState& state_;
    LoopState::HookId hook_ = 0;
    std::deque<Waiting> queue_;
    const QEvent* replaying_ = nullptr;
    bool kickPosted_ = false;
};

} // namespace platform
