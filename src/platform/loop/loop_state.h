// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Tracks whether control is back in the main loop, so a close request made inside a handler
// or a pause takes effect only once everything running has finished.
#pragma once

#include <functional>

namespace platform {

class LoopState {
  public:
    // Nesting depth past which a pause leaves user input waiting instead of dispatching it.
    static constexpr int MaxPauseDepth = 64;

    explicit LoopState(std::function<void()> quit) : quit_(std::move(quit)) {}

    // Asks the program to end; it ends at once when nothing is running, else when the last
    // running handler or pause has returned.
    void requestQuit();
    bool quitRequested() const { return quitRequested_; }

    // Called each time a handler has returned, after any quit that return let through.
    void onHandlerReturn(std::function<void()> hook) { handlerReturned_ = std::move(hook); }

    int pauseDepth() const { return pauseDepth_; }
    int handlerDepth() const { return handlerDepth_; }
    bool inPause() const { return pauseDepth_ > 0; }
    bool inputDeferred() const { return pauseDepth_ > MaxPauseDepth; }

    class PauseScope {
      public:
        explicit PauseScope(LoopState& s) : s_(s) { ++s_.pauseDepth_; }
        ~PauseScope() {
            --s_.pauseDepth_;
            s_.settle();
        }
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
            if (s_.handlerReturned_) {
                s_.handlerReturned_();
            }
        }
        HandlerScope(const HandlerScope&) = delete;
        HandlerScope& operator=(const HandlerScope&) = delete;

      private:
        LoopState& s_;
    };

  private:
    void settle();

    std::function<void()> quit_;
    std::function<void()> handlerReturned_;
    int pauseDepth_ = 0;
    int handlerDepth_ = 0;
    bool quitRequested_ = false;
    bool quitIssued_ = false;
};

} // namespace platform
