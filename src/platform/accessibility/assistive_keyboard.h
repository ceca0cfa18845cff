// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// While assistive technology is active (a screen reader on the accessibility bus), the dials
// take the keyboard too: they join the tab order after the buttons. Without one they take no
// focus and the tab order is the buttons alone.
#pragma once

#include "platform/widgets/picture_control.h"

#include <QAccessible>
#include <QList>
#include <QPointer>
#include <QWidget>

namespace platform {

class AssistiveKeyboard : public QAccessible::ActivationObserver {
  public:
    // The buttons in their tab order, then the dials in theirs.
    AssistiveKeyboard(QList<QWidget*> buttons, QList<PictureControl*> dials);
    ~AssistiveKeyboard() override;
    AssistiveKeyboard(const AssistiveKeyboard&) = delete;
    AssistiveKeyboard& operator=(const AssistiveKeyboard&) = delete;

    void accessibilityActiveChanged(bool active) override;

  private:
    QList<QPointer<QWidget>> buttons_;
    QList<QPointer<PictureControl>> dials_;
};

} // namespace platform
