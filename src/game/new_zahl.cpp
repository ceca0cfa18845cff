// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "game/new_zahl.h"

namespace game {

void NewZahl(GameState& state, Generator& generator, const PauseFn& pause) {
    // A redraw starts over from a fresh seed. As a loop rather than a call of its own, so that
    // however many draws are rejected the stack stays as deep as for one; the digits are
    // read afresh after the pauses, as a game drawn inside them may have changed them.
    for (;;) {
        generator.reseedFromClock();
        state.SecretDigit1 = generator.drawBelow9() + 1;
        pause(1);
        state.SecretDigit2 = generator.drawBelow9() + 1;
        pause(2);
        state.SecretDigit3 = generator.drawBelow9() + 1;
        if (state.SecretDigit2 != state.SecretDigit1 && state.SecretDigit3 != state.SecretDigit1 &&
            state.SecretDigit3 != state.SecretDigit2) {
            return;
        }
    }
}

void ComputeSecretNumber(GameState& state) {
    state.SecretNumber = 100 * state.SecretDigit1 + 10 * state.SecretDigit2 + state.SecretDigit3;
}

void ResetDials(GameState& state) {
    state.DialDigit1 = 0;
    state.DialDigit2 = 0;
    state.DialDigit3 = 0;
}

void ResetAttempts(GameState& state) {
    state.AttemptNo = 1;
    state.GuessHistory.fill(EmptyEntry);
}

} // namespace game
