// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Tracks whether control is back in the main loop, so a close request made inside a handler
// or a pause takes effect only once everything running has finished.
#pragma once

#include "platform/event_pump.h"

#include <functional>
#include <utility>
#include <vector>

namespace platform {

class LoopState : public PauseCounter {
  public:
    // Nesting depth past which a pause leaves user input waiting instead of dispatching it.
    static constexpr int MaxPauseDepth = 64;

    explicit LoopState(std::function<void()> quit) : quit_(std::move(quit)) {}

    // Asks the program to end; it ends at once when nothing is running, else when the last
    // running handler or pause has returned.
    void requestQuit();
    bool quitRequested() const { return quitRequested_; }

    // Called each time a handler has returned, after any quit that return let through; every
    // hook added is called, in the order they were added, until it is removed.
    using HookId = int;
    HookId onHandlerReturn(std::function<void()> hook);
    void removeHandlerReturn(HookId id);

    int pauseDepth() const { return pauseDepth_; }
    int handlerDepth() const { return handlerDepth_; }
    bool inPause() const { return pauseDepth_ > 0; }
    bool inputDeferred() const { return pauseDepth_ > MaxPauseDepth; }

    // A pause level held open by hand; every EventPump::pollOnce opens one itself.
    class PauseScope {
      public:
        explicit PauseScope(LoopState& s) : s_(s) { s_.pauseEntered(); }
        ~PauseScope() { s_.pauseLeft(); }
        PauseScope(const PauseScope&) = delete;
        PauseScope& operator=(const PauseScope&) = delete;

      private:
        LoopState& s_;
    };

    class HandlerScope {
      public:
        explicit HandlerScope(LoopState& s) : s_(s) { ++s_.handlerDepth_; }
        ~HandlerScope() {
            --s_.handlerDepth_;
            s_.settle();
            s_.handlerReturned();
        }
        HandlerScope(const HandlerScope&) = delete;
        HandlerScope& operator=(const HandlerScope&) = delete;

      private:
        LoopState& s_;
    };

  private:
    void pauseEntered() override { ++pauseDepth_; }
    void pauseLeft() override {
        --pauseDepth_;
        settle();
    }
    void settle();
    void handlerReturned();

    std::function<void()> quit_;
    std::vector<std::pair<HookId, std::function<void()>>> handlerReturnHooks_;
    HookId nextHook_ = 0;
    int pauseDepth_ = 0;
    int handlerDepth_ = 0;
    bool quitRequested_ = false;
    bool quitIssued_ = false;
};

} // namespace platform
