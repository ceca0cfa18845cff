// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The benchmarks' clock and its milliseconds.
#pragma once

#include <chrono>
#include <thread>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

inline void SleepUntil(Clock::time_point t) {
    std::this_thread::sleep_until(t);
}

} // namespace bench
