// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Checking and scoring a guess set on the dials.
#pragma once

#include "game/game_state.h"

#include <string>

namespace game {

inline constexpr int32_t MaxAttempts = 9;

enum class GuessVerdict { RejectedDuplicateDigits, RejectedLeadingZero, Scored };
enum class GameOutcome { Continue, Won, Lost };

// The text of the status panel, Windows-1252 bytes.
using StatusLine = std::string;

struct GuessResult {
    GuessVerdict verdict;
    StatusLine statusLine;                       // set with Scored only
    GameOutcome outcome = GameOutcome::Continue; // meaningful with Scored only
};

// Scores the dials against the secret. A guess under an attempt number beyond the history
// (reachable only through nested presses) is scored but not recorded.
GuessResult EvaluateGuess(GameState& state);

} // namespace game
