// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The window-event source that a pause keeps serving.
#pragma once

#include <cstdint>

namespace platform {

class EventPump {
  public:
    virtual ~EventPump() = default;
    // Dispatches the pending window events. When none is pending, sleeps until the next one
    // arrives or maxWaitMs have passed, never longer.
    virtual void pollOnce(int32_t maxWaitMs) = 0;
    // Called once by every pause, before its first poll.
    virtual void pauseStarts() {}
};

} // namespace platform
