// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The keys a form's main loop serves itself: Enter presses the focused button, else the
// default one; an access letter, with or without Alt, presses its button. Never in a pause.
#pragma once

#include "platform/bitmap_button.h"
#include "platform/loop_state.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace platform {

class FormKeys : public QObject {
  public:
    FormKeys(QWidget* form, const LoopState& state);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    BitmapButton* defaultButton() const;

    QPointer<QWidget> form_;
    const LoopState& state_;
};

} // namespace platform
