// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/input_gate.h"

#include "platform/picture_control.h"

#include <QKeyEvent>

namespace platform {

InputGate::InputGate(const LoopState& state, QObject* parent) : QObject(parent), state_(state) {}

bool InputGate::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease &&
        type != QEvent::ShortcutOverride) {
        return false;
    }
    if (!state_.inPause() || window_.isNull()) {
        return false;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || widget->window() != window_.data()) {
        return false;
    }
    // The space bar still presses the focused button, and a focused dial still takes its own
    // keys; every other key waits for the main loop, which is not running now, so it has no
    // effect.
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Space) {
        return false;
    }
    auto* dial = qobject_cast<PictureControl*>(widget);
    return dial == nullptr || !dial->isDial() || !PictureControl::IsDialKey(key);
}

} // namespace platform
