// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// What the cue probe's parts share: the rate of every stream and recording, and times in ms.
#pragma once

#include <chrono>

namespace cueprobe {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
constexpr int Rate = 48000;

inline double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

} // namespace cueprobe
