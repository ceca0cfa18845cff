// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/form_keys.h"

#include <QApplication>
#include <QKeyEvent>

namespace platform {

// Turns key presses in the form's window into clicks on its bitmap buttons: Enter goes to the
// focused button, else to the default one, and a letter to the button with that access key. A
// press that finds a button is consumed here; other presses, and those during a pause, pass
// through.
FormKeys::FormKeys(QWidget* form, const LoopState& state)
    : QObject(form), form_(form), state_(state) {}

BitmapButton* FormKeys::defaultButton() const {
    for (auto* button : form_->findChildren<BitmapButton*>()) {
        if (button->isDefault()) {
            return button;
        }
    }
    return nullptr;
}

bool FormKeys::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || form_.isNull() || state_.inPause()) {
        return false;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || widget->window() != form_.data()) {
        return false;
    }
    auto* key = static_cast<QKeyEvent*>(event);
    // The keypad's Enter carries this flag and would otherwise fail the test for no modifiers
    // below.
    const auto mods = key->modifiers() & ~Qt::KeypadModifier;

    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        if (mods != Qt::NoModifier) {
            return false;
        }
        auto* target = qobject_cast<BitmapButton*>(QApplication::focusWidget());
        if (target == nullptr || target->window() != form_.data()) {
            target = defaultButton();
        }
        if (target != nullptr) {
            target->click();
        }
        return target != nullptr;
    }

    // A letter counts alone or with Alt or Shift; with Ctrl or Meta it passes through.
    if (key->key() >= Qt::Key_A && key->key() <= Qt::Key_Z &&
        (mods & ~(Qt::AltModifier | Qt::ShiftModifier)) == Qt::NoModifier) {
        // Key_C is two past Key_A, so it gives 'C'; an access key matches only in upper case.
        const QChar letter(u'A' + (key->key() - Qt::Key_A));
        for (auto* button : form_->findChildren<BitmapButton*>()) {
            if (button->accessKey() == letter) {
                button->click();
                return true;
            }
        }
    }
    return false;
}

} // namespace platform
