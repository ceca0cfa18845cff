// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/desktop/clock_generator.h"

#include <chrono>

namespace platform {

int64_t MillisecondsSinceMidnightUtc() {
    using namespace std::chrono;
    const auto sinceEpoch = duration_cast<milliseconds>(system_clock::now().time_since_epoch());
    return sinceEpoch.count() % duration_cast<milliseconds>(days{1}).count();
}

void ClockGenerator::reseedFromClock() {
    const int64_t now = clock_();
    // Where the clock stands still (a stopped virtual machine, a frozen time namespace), the
    // time of day would give a redraw the rejected draw's seed and so its digits, for ever.
    // So a reading that has not gone past the last seed goes on from that seed; one that went
    // back (midnight, the clock set back) is taken as it is.
    if (reseeded_ && now >= lastReading_ && now <= int64_t{lastSeed_}) {
        lastSeed_ += 1;
    } else {
        lastSeed_ = static_cast<uint32_t>(now);
    }
    reseeded_ = true;
    lastReading_ = now;
    engine_.seed(lastSeed_);
    below9_.reset();
}

int32_t ClockGenerator::drawBelow9() {
    return below9_(engine_);
}

} // namespace platform
