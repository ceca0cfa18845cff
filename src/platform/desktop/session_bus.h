// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Keeps the toolkit's D-Bus clients, its screen-reader bridge above all, away from buses that
// would make the window wait: one that is not there (and would be launched) or one that does
// not answer.
#pragma once

#include "platform/desktop/bus_probe.h"

#include <chrono>
#include <future>
#include <thread>

namespace platform {

// How long the session bus has to answer before the window is built without it. A bus that
// answers at all does so in a few milliseconds, even on a loaded machine; the window is still
// up within a second after the whole budget.
inline constexpr std::chrono::milliseconds BusAnswerBudget{200};
// How long, from the start, the accessibility service, bus and registry have to answer before
// the screen reader is given up for the run. Longer: a registry starved by a loaded machine
// took over 200 ms, and a player who needs a screen reader loses the whole game to a false
// alarm, where a hung registry only delays the window (which still shows within a second).
inline constexpr std::chrono::milliseconds AccessibilityAnswerBudget{600};

// Where no session bus is known (no address in the environment, no bus socket in the runtime
// directory), tells the D-Bus libraries that there is none, so nothing starts one or waits for
// it. Where one is known, asks it, and the accessibility bus and registry the screen-reader
// bridge would use, whether they answer; a part that does not is switched off for this run
// (the session bus, or accessibility), with a line on stderr. Where all answer, everything
// stays as it is.
class BusesThatAnswer {
  public:
    // Settles the session bus before it returns, within BusAnswerBudget (longer only where a
    // loaded machine runs the probe's thread late, or a connect blocks): the toolkit may use the
    // bus while the application object is built. The accessibility steps go on meanwhile.
    // Make it first thing, before any thread starts: it may change the environment.
    BusesThatAnswer();
    // Settles accessibility where that is still open: waits for the accessibility steps, until
    // AccessibilityAnswerBudget after the start at the latest. Call before the first
    // accessibility event (the first widget's caption), which starts the toolkit's bridge.
    // Other threads may run by then.
    void settleAccessibility();
    ~BusesThatAnswer();
    BusesThatAnswer(const BusesThatAnswer&) = delete;
    BusesThatAnswer& operator=(const BusesThatAnswer&) = delete;

  private:
    std::chrono::steady_clock::time_point start_;
    std::future<BusProbeResult> answer_;
    std::thread probe_;
};

} // namespace platform
