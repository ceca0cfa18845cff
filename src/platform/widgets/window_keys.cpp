// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/widgets/window_keys.h"

#include "platform/widgets/picture_control.h"

#include <QApplication>
#include <QKeyEvent>

namespace platform {

// Decides for one window which key events reach its widgets. eventFilter lets other event types
// and other windows through, then reads the loop state afresh for each key: during a pause
// swallowedInPause judges it, otherwise servedOutsidePause may click a button for it. A result of
// true ends the event's delivery. The loop state is held by reference and must outlive the filter,
// while the window may be destroyed first.
WindowKeys::WindowKeys(QWidget* window, const LoopState& state) : window_(window), state_(state) {}

bool WindowKeys::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease &&
        type != QEvent::ShortcutOverride) {
        return false;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    if (window_.isNull() || widget == nullptr || widget->window() != window_.data()) {
        return false;
    }
    auto* key = static_cast<QKeyEvent*>(event);
    if (state_.inPause()) {
        return swallowedInPause(widget, key->key());
    }
    // Acting on the press alone keeps the release from clicking a second time.
    return type == QEvent::KeyPress && servedOutsidePause(*key);
}

bool WindowKeys::swallowedInPause(QWidget* widget, int key) const {
    // The space bar still presses the focused button, and a focused dial still takes its own
    // keys; every other key waits for the main loop, which is not running now, so it has no
    // effect.
    if (key == Qt::Key_Space) {
        return false;
    }
    auto* dial = qobject_cast<PictureControl*>(widget);
    return dial == nullptr || !dial->isDial() || !PictureControl::IsDialKey(key);
}

bool WindowKeys::servedOutsidePause(const QKeyEvent& key) {
    // The keypad's Enter carries KeypadModifier, which would otherwise fail the test for no
    // modifiers below.
    const auto mods = key.modifiers() & ~Qt::KeypadModifier;

    if (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) {
        if (mods != Qt::NoModifier) {
            return false;
        }
        auto* target = qobject_cast<BitmapButton*>(QApplication::focusWidget());
        if (target == nullptr || target->window() != window_.data()) {
            target = defaultButton();
        }
        if (target != nullptr) {
            target->click();
        }
        // With no button to press, Enter stays unhandled and goes on to the widget.
        return target != nullptr;
    }

    if (key.key() >= Qt::Key_A && key.key() <= Qt::Key_Z &&
        (mods & ~(Qt::AltModifier | Qt::ShiftModifier)) == Qt::NoModifier) {
        // Access keys are compared as capitals: Key_C lies two past Key_A and gives 'C', with or
        // without Shift.
        const QChar letter(u'A' + (key.key() - Qt::Key_A));
        for (auto* button : window_->findChildren<BitmapButton*>()) {
            if (button->accessKey() == letter) {
                button->click();
                return true;
            }
        }
    }
    return false;
}

BitmapButton* WindowKeys::defaultButton() const {
    for (auto* button : window_->findChildren<BitmapButton*>()) {
        if (button->isDefault()) {
            return button;
        }
    }
    return nullptr;
}

} // namespace platform
