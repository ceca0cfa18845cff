// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The keyboard rule of a form, one filter for the whole application. Outside a pause the
// form's main loop serves its own keys: Enter presses the focused button, else the default
// one; an access letter, with or without Alt, presses its button. While a pause runs, only
// what a pause serves gets through (the space bar, a focused dial's own keys); Enter, access
// keys, Tab and arrow navigation are swallowed, since only the main loop serves them.
#pragma once

#include "platform/loop/loop_state.h"
#include "platform/widgets/bitmap_button.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

class QKeyEvent;

namespace platform {

class WindowKeys : public QObject {
  public:
    // Keys for this window and its children follow the rule; other windows (message boxes,
    // help) run their own loops and keep every key.
    WindowKeys(QWidget* window, const LoopState& state);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool swallowedInPause(QWidget* widget, int key) const;
    bool servedOutsidePause(const QKeyEvent& key);
    BitmapButton* defaultButton() const;

    QPointer<QWidget> window_;
    const LoopState& state_;
};

} // namespace platform
