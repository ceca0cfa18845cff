// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/loop/deferred_input.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace platform {

namespace {

const QEvent::Type Kick = static_cast<QEvent::Type>(QEvent::registerEventType());

// What may start a handler: the mouse buttons, and the space bar on a focused button. Other
// keys do nothing during a pause anyway; moves and the rest need no order with the presses.
bool Defers(const QEvent& event) {
    switch (event.type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        return true;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        return static_cast<const QKeyEvent&>(event).key() == Qt::Key_Space;
    default:
        return false;
    }
}

} // namespace

DeferredInput::DeferredInput(LoopState& state) : state_(state) {
    QCoreApplication::instance()->installEventFilter(this);
    // Whenever a handler has returned the depth may have fallen back; the rest of the queue
    // then goes on from the loop that runs next, be it a pause or the main loop.
    state_.onHandlerReturn([this] {
        if (!queue_.empty()) {
            kick();
        }
    });
}

DeferredInput::~DeferredInput() {
    state_.onHandlerReturn(nullptr);
}

bool DeferredInput::eventFilter(QObject* watched, QEvent* event) {
    // Taken where the window system hands input to a window, before the widgets see it, so
    // that handing it on later goes the same way.
    if (event == replaying_ || !watched->isWindowType() || !Defers(*event)) {
        return false;
    }
    if (!state_.inputDeferred() && queue_.empty()) {
        return false;
    }
    // Later input waits behind earlier input, whatever the depth is now.
    queue_.push_back({QPointer<QObject>(watched), std::unique_ptr<QEvent>(event->clone())});
    return true;
}

bool DeferredInput::replayOne() {
    while (!queue_.empty() && !state_.inputDeferred()) {
        Waiting next = std::move(queue_.front());
        queue_.pop_front();
        if (next.window.isNull()) {
            continue;
        }
        const QEvent* outer = replaying_;
        replaying_ = next.event.get();
        QCoreApplication::sendEvent(next.window.data(), next.event.get());
        replaying_ = outer;
        return true;
    }
    return false;
}

void DeferredInput::kick() {
    if (!kickPosted_) {
        kickPosted_ = true;
        QCoreApplication::postEvent(this, new QEvent(Kick));
    }
}

void DeferredInput::customEvent(QEvent* event) {
    if (event->type() != Kick) {
        return;
    }
    kickPosted_ = false;
    // Once the program is to end, what still waits is left: the running handlers finish and
    // nothing new starts from the main loop.
    if (state_.quitRequested() && state_.handlerDepth() == 0) {
        return;
    }
    // An event that starts no handler (a release) brings no return to kick from.
    if (replayOne() && !queue_.empty()) {
        kick();
    }
}

} // namespace platform
