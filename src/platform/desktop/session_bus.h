// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Keeps the toolkit's D-Bus clients from launching a session bus where none runs.
#pragma once

namespace platform {

// Where no session bus is known (no address in the environment, no bus socket in the runtime
// directory) tells the D-Bus libraries that there is none, so nothing starts one or waits for
// it; where a bus runs, everything stays as it is (the screen reader's bridge needs it). Call
// before any thread starts: it may change the environment.
void NoSessionBusAutolaunch();

} // namespace platform
