// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/loop/deferred_input.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>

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

// A mouse event made afresh from what was kept, at the moment it is handed on, like the ones Qt
// makes as input comes in. Qt's own flag for the press of a double click has no public setter.
class ReplayedMouseEvent : public QMouseEvent {
  public:
    ReplayedMouseEvent(QEvent::Type type, const QPointF& position, const QPointF& scenePosition,
                       const QPointF& globalPosition, Qt::MouseButton button,
                       Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers,
                       Qt::MouseEventSource source, const QPointingDevice* device,
                       quint64 timestamp, bool doubleClick)
        : QMouseEvent(type, position, scenePosition, globalPosition, button, buttons, modifiers,
                      source, device) {
        setTimestamp(timestamp);
        m_doubleClick = doubleClick;
    }
};

} // namespace

DeferredInput::DeferredInput(LoopState& state) : state_(state) {
    QCoreApplication::instance()->installEventFilter(this);
    // Whenever a handler has returned the depth may have fallen back; the rest of the queue
    // then goes on from the loop that runs next, be it a pause or the main loop.
    hook_ = state_.onHandlerReturn([this] {
        if (!queue_.empty()) {
            kick();
        }
    });
}

DeferredInput::~DeferredInput() {
    state_.removeHandlerReturn(hook_);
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
    Waiting waiting{QPointer<QObject>(watched), nullptr, std::nullopt};
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        waiting.event.reset(event->clone());
    } else {
        const auto& m = static_cast<const QMouseEvent&>(*event);
        waiting.mouse = MouseInput{m.type(),
                                   m.position(),
                                   m.scenePosition(),
                                   m.globalPosition(),
                                   m.button(),
                                   m.buttons(),
                                   m.modifiers(),
                                   m.source(),
                                   m.pointingDevice(),
                                   m.timestamp(),
                                   m.flags().testFlag(Qt::MouseEventCreatedDoubleClick)};
    }
    queue_.push_back(std::move(waiting));
    return true;
}

bool DeferredInput::replayOne() {
    while (!queue_.empty() && !state_.inputDeferred()) {
        Waiting next = std::move(queue_.front());
        queue_.pop_front();
        if (next.window.isNull()) {
            continue;
        }
        std::unique_ptr<QEvent> event = std::move(next.event);
        if (const auto& m = next.mouse) {
            const QPointingDevice* device =
                m->device ? m->device.data() : QPointingDevice::primaryPointingDevice();
            event = std::make_unique<ReplayedMouseEvent>(
                m->type, m->position, m->scenePosition, m->globalPosition, m->button, m->buttons,
                m->modifiers, m->source, device, m->timestamp, m->doubleClick);
        }
        const QEvent* outer = replaying_;
        replaying_ = event.get();
        QCoreApplication::sendEvent(next.window.data(), event.get());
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
