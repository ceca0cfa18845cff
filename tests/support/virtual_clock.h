// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// A virtual clock and an event pump that delivers scripted input at its moment, nested in
// whatever pause is running then: a five-second pause costs microseconds and every run is
// the same.
#pragma once

#include "platform/event_pump.h"
#include "platform/loop/loop_state.h"
#include "platform/ticks.h"

#include <cstdint>
#include <functional>
#include <map>

class VirtualClock : public platform::Ticks {
  public:
    uint32_t now() override { return static_cast<uint32_t>(ms_); }
    int64_t ms() const { return ms_; }
    void advanceTo(int64_t ms) {
        if (ms > ms_) {
            ms_ = ms;
        }
    }
    void advanceBy(int64_t ms) { advanceTo(ms_ + ms); }

  private:
    int64_t ms_ = 1'000'000;
};

class ScriptedPump : public platform::EventPump {
  public:
    ScriptedPump(VirtualClock& clock, platform::LoopState& loop)
        : EventPump(loop), clock_(clock), loop_(loop) {}

    // Runs the action at the given virtual time (ms since the clock's start reading), or at
    // once if that time has passed, in order of scheduling among equal times.
    void at(int64_t ms, std::function<void()> action);
    bool idle() const { return script_.empty(); }

    // What the main loop does: run the script in time order, outside any pause.
    void runMainLoop();

    int maxPauseDepth() const { return maxDepth_; }

  private:
    // Handles the pending Qt events, then the next scripted input due before the wait is
    // over, or lets the time run out.
    void poll(int32_t maxWaitMs) override;

    VirtualClock& clock_;
    platform::LoopState& loop_;
    std::multimap<int64_t, std::function<void()>> script_;
    int maxDepth_ = 0;
};
