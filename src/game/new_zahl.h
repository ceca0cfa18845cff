// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Drawing the secret number, and the rest of setting up the state of a new game.
#pragma once

#include "game/game_state.h"

#include <cstdint>
#include <functional>

namespace game {

// The pseudo-random source of the draw.
class Generator {
  public:
    virtual ~Generator() = default;
    // New seed: the time of day in milliseconds since midnight UTC.
    virtual void reseedFromClock() = 0;
    // A uniformly distributed integer from 0 to 8.
    virtual int32_t drawBelow9() = 0;
};

using PauseFn = std::function<void(int32_t)>;

// Sets the three secret digits, redrawing from a fresh seed until they are pairwise different.
// The pauses between the digits dispatch window events, so a nested game may draw meanwhile;
// the tests after a redraw therefore read the digits afresh.
void NewZahl(GameState& state, Generator& generator, const PauseFn& pause);

// The secret digits as one three-digit number: a guess equal to it wins, and the loss message
// names it.
void ComputeSecretNumber(GameState& state);
// All three dials back to 0.
void ResetDials(GameState& state);
// The first attempt comes next, and no guess is recorded.
void ResetAttempts(GameState& state);

} // namespace game
