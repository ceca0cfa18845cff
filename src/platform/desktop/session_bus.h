// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Keeps the toolkit's D-Bus clients, its screen-reader bridge above all, away from buses that
// would make the window wait: one that is not there (and would be launched) or one that does
// not answer.
#pragma once

#include <chrono>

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
// bridge would use, whether they answer within BusAnswerBudget; a part that does not is
// switched off for this run (the session bus, or accessibility), with a line on stderr. Where
// all answer, everything stays as it is. Call first thing, before any thread starts: it may
// change the environment.
void UseOnlyBusesThatAnswer();

} // namespace platform
