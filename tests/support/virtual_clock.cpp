// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/virtual_clock.h"

#include <QCoreApplication>

void ScriptedPump::at(int64_t ms, std::function<void()> action) {
    // A multimap puts equal keys in insertion order, so taking begin() keeps the order of
    // scheduling.
    script_.emplace(ms, std::move(action));
}

void ScriptedPump::poll(int32_t maxWaitMs) {
    if (loop_.pauseDepth() > maxDepth_) {
        maxDepth_ = loop_.pauseDepth();
    }
    QCoreApplication::processEvents();
    // At 1000000 with a wait of 50, an action due at 1000050 still runs in this call; one due at
    // 1000051 does not.
    const int64_t deadline = clock_.ms() + maxWaitMs;
    // Past the nesting bound input stays queued, as on the real pump.
    if (!script_.empty() && script_.begin()->first <= deadline && !loop_.inputDeferred()) {
        // Taken out of the script before it runs: an action that pauses polls again from inside,
        // and would otherwise find itself still first.
        auto action = std::move(script_.begin()->second);
        clock_.advanceTo(script_.begin()->first);
        script_.erase(script_.begin());
        action();
        return;
    }
    clock_.advanceTo(deadline);
}

void ScriptedPump::runMainLoop() {
    QCoreApplication::processEvents();
    // Actions scheduled by a running action are picked up too.
    while (!script_.empty()) {
        auto action = std::move(script_.begin()->second);
        clock_.advanceTo(script_.begin()->first);
        script_.erase(script_.begin());
        action();
        QCoreApplication::processEvents();
    }
}
