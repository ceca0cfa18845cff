// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// While a pause runs, lets through what a pause serves and swallows the keys that only the
// main loop serves (Enter, access keys, Tab and arrow navigation).
#pragma once

#include "platform/loop_state.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace platform {

class InputGate : public QObject {
  public:
    explicit InputGate(const LoopState& state, QObject* parent = nullptr);

    // Keys for this window and its children are gated; other windows (message boxes, help)
    // run their own loops and keep every key.
    void gate(QWidget* window) { window_ = window; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    const LoopState& state_;
    QPointer<QWidget> window_;
};

} // namespace platform
