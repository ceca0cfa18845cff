// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The entry of every event handler of the window: marks the handler as running, and turns an
// error escaping it into the error box, so that no exception unwinds through Qt.
#pragma once

#include "platform/dialogs.h"
#include "platform/loop/loop_state.h"

#include <functional>

namespace platform {

class HandlerGuard {
  public:
    HandlerGuard(LoopState& state, Dialogs& dialogs) : state_(state), dialogs_(dialogs) {}

    // Runs the handler. An exception ends the handler at the point where it was thrown (its
    // earlier steps stay done) and is reported as its message plus "."; anything that is not
    // a std::exception as "Unbekannter Fehler.". A handler nested in another one's pause ends
    // only itself. A quit asked for while the box is open waits until the box has closed.
    void run(const std::function<void()>& handler) noexcept;

  private:
    LoopState& state_;
    Dialogs& dialogs_;
};

} // namespace platform
