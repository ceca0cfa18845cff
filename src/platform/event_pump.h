// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The window-event source that a pause keeps serving.
#pragma once

#include <cstdint>

namespace platform {

// Counts the polls that are running, nested one inside the other: the depth of the pauses,
// which decides whether input is dispatched or left waiting (LoopState).
class PauseCounter {
  public:
    virtual void pauseEntered() = 0;
    virtual void pauseLeft() = 0;

  protected:
    ~PauseCounter() = default;
};

class EventPump {
  public:
    explicit EventPump(PauseCounter& pauses) : pauses_(pauses) {}
    virtual ~EventPump() = default;
    EventPump(const EventPump&) = delete;
    EventPump& operator=(const EventPump&) = delete;

    // Dispatches the pending window events. When none is pending, sleeps until the next one
    // arrives or maxWaitMs have passed, never longer. The poll counts as one pause level for
    // its whole run, whatever it dispatches included, so a handler it runs sees the depth it
    // is nested at; a pump cannot leave that out.
    void pollOnce(int32_t maxWaitMs) {
        const Counted counted(pauses_);
        poll(maxWaitMs);
    }
    // Called once by every pause, before its first poll.
    virtual void pauseStarts() {}

  private:
    // What the pump does inside the counted poll.
    virtual void poll(int32_t maxWaitMs) = 0;

    struct Counted {
        explicit Counted(PauseCounter& c) : c_(c) { c_.pauseEntered(); }
        ~Counted() { c_.pauseLeft(); }
        Counted(const Counted&) = delete;
        Counted& operator=(const Counted&) = delete;
        PauseCounter& c_;
    };
    PauseCounter& pauses_;
};

} // namespace platform
