// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Asks the D-Bus services the toolkit's screen-reader bridge relies on whether they answer,
// each within what is left of one time budget.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace platform {

// The buses as the bridge would find them at start-up.
struct BusProbeRequest {
    // The session bus; empty where none is known.
    std::string sessionAddress;
    // The accessibility bus named by the environment (AT_SPI_BUS_ADDRESS); empty where the
    // bridge asks the session bus for it.
    std::string accessibilityAddress;
    // Accessibility switched on regardless of any screen reader (QT_LINUX_ACCESSIBILITY_ALWAYS_ON).
    bool accessibilityForced = false;
};

struct BusProbeResult {
    // The session bus took the connection but did not answer in time. A bus that is absent or
    // refuses fails the bridge at once, and counts as answering.
    bool sessionStalls = false;
    // Where accessibility is on from the start: the session's accessibility service, the
    // accessibility bus or its registry did not answer in time.
    bool accessibilityStalls = false;
    // The step that did not answer, for a warning; empty when every one did.
    std::string silentStep;
};

// Told once the session bus's own steps (its hello, whether the accessibility service runs) are
// through, or skipped: whether the session bus was silent. The accessibility steps may still
// be under way.
using SessionSettled = std::function<void(bool sessionStalls)>;

// Walks the steps the bridge takes at start-up, from connecting to the session bus to reaching
// the accessibility registry, and returns within the budget (unless connecting a socket
// blocks in the kernel; callers that must not wait run it on a thread of its own). The steps
// past the session bus itself (the accessibility service, bus and registry) may take until
// accessibilityBudget instead, where that is longer. An error reply is an answer: the bridge
// gets it as fast. sessionSettled, where given, is called once, before the result is returned.
BusProbeResult ProbeBuses(const BusProbeRequest& request, std::chrono::milliseconds budget,
                          std::optional<std::chrono::milliseconds> accessibilityBudget = {},
                          const SessionSettled& sessionSettled = {});

} // namespace platform
