// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/clock_generator.h"

#include <chrono>

namespace platform {

int64_t MillisecondsSinceMidnightUtc() {
    using namespace std::chrono;
    const auto sinceEpoch = duration_cast<milliseconds>(system_clock::now().time_since_epoch());
    // Whole days drop out: 90,000,000 ms since the epoch leaves 3,600,000, which is 01:00 UTC.
    return sinceEpoch.count() % duration_cast<milliseconds>(days{1}).count();
}

void ClockGenerator::reseedFromClock() {
    lastSeed_ = static_cast<uint32_t>(clock_());
    engine_.seed(lastSeed_);
    // Drops anything the distribution kept from earlier draws, so the same seed gives the same
    // sequence.
    below9_.reset();
}

int32_t ClockGenerator::drawBelow9() {
    return below9_(engine_);
}

} // namespace platform
