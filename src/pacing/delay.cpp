// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "pacing/delay.h"

#include <algorithm>
#include <climits>

namespace pacing {

void Delay(platform::Ticks& ticks, platform::EventPump& pump, int32_t length) {
    const uint32_t start = ticks.now();
    bool first = true;
    for (;;) {
        // Modulo 2^32, read as signed: a wrap of the counter changes nothing.
        const auto elapsed = static_cast<int32_t>(ticks.now() - start);
        if (!(length > elapsed)) {
            return;
        }
        const int64_t remaining = int64_t{length} - elapsed;
        if (first) {
            pump.pauseStarts();
            first = false;
        }
        pump.pollOnce(static_cast<int32_t>(std::min<int64_t>(remaining, INT32_MAX)));
    }
}

DelayFn MakeDelay(platform::Ticks& ticks, platform::EventPump& pump) {
    return [&ticks, &pump](int32_t length) { Delay(ticks, pump, length); };
}

} // namespace pacing
