// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/accessibility/assistive_keyboard.h"

namespace platform {

AssistiveKeyboard::AssistiveKeyboard(QList<QWidget*> buttons, QList<PictureControl*> dials) {
    for (QWidget* button : buttons) {
        buttons_.append(button);
    }
    for (PictureControl* dial : dials) {
        dials_.append(dial);
    }
    QAccessible::installActivationObserver(this);
    accessibilityActiveChanged(QAccessible::isActive());
}

AssistiveKeyboard::~AssistiveKeyboard() {
    QAccessible::removeActivationObserver(this);
}

void AssistiveKeyboard::accessibilityActiveChanged(bool active) {
    QWidget* previous = buttons_.isEmpty() ? nullptr : buttons_.last().data();
    for (const QPointer<PictureControl>& dial : dials_) {
        if (dial.isNull()) {
            continue;
        }
        // Tab only: a mouse press on a dial leaves the focus, and so Enter, where it was.
        dial->setFocusPolicy(active ? Qt::TabFocus : Qt::NoFocus);
        if (active && previous != nullptr) {
            QWidget::setTabOrder(previous, dial);
            previous = dial;
        }
        if (!active && dial->hasFocus() && !buttons_.isEmpty() && buttons_.first()) {
            buttons_.first()->setFocus(Qt::OtherFocusReason);
        }
    }
}

} // namespace platform
