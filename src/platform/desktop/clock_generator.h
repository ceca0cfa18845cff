// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The secret's random source: a standard engine reseeded from the time of day.
#pragma once

#include "game/new_zahl.h"

#include <cstdint>
#include <functional>
#include <random>

namespace platform {

// Milliseconds since midnight UTC, from the system clock.
int64_t MillisecondsSinceMidnightUtc();

class ClockGenerator : public game::Generator {
  public:
    using Clock = std::function<int64_t()>;
    explicit ClockGenerator(Clock clock = MillisecondsSinceMidnightUtc)
        : clock_(std::move(clock)) {}

    // From the time of day; while the clock has not moved past the last seed, from the seed
    // after it.
    void reseedFromClock() override;
    int32_t drawBelow9() override;
    // The latest seed, read only by the tests, which check each seed against the clock.
    uint32_t lastSeed() const { return lastSeed_; }

  private:
    Clock clock_;
    std::mt19937 engine_;
    std::uniform_int_distribution<int32_t> below9_{0, 8};
    uint32_t lastSeed_ = 0;
    int64_t lastReading_ = 0;
    bool reseeded_ = false;
};

} // namespace platform
