// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The pause: waits a number of milliseconds while the window keeps handling its events.
#pragma once

#include "platform/event_pump.h"
#include "platform/ticks.h"

#include <cstdint>
#include <functional>

namespace pacing {

using DelayFn = std::function<void(int32_t)>;

// Handlers dispatched during the pause run nested inside it; a pause lasts at least its length
// and ends as soon as it is over, without taking a further event.
void Delay(platform::Ticks& ticks, platform::EventPump& pump, int32_t length);

// A DelayFn bound to a clock and a pump, for the code that only needs to pause.
DelayFn MakeDelay(platform::Ticks& ticks, platform::EventPump& pump);

} // namespace pacing
