// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "game/evaluate_guess.h"

#include "game/texts.h"

namespace game {

namespace {

// One Fermi for each digit in its place, one Pico for each secret digit found on another dial.
// Secret 123 against dials 132 gives "Fermi Pico Pico ".
std::string ClueText(const GameState& s) {
    std::string clue;
    int fermi = 0;
    for (auto [dial, secret] :
         {std::pair{s.DialDigit1, s.SecretDigit1}, std::pair{s.DialDigit2, s.SecretDigit2},
          std::pair{s.DialDigit3, s.SecretDigit3}}) {
        if (dial == secret) {
            clue += texts::Fermi;
            ++fermi;
        }
    }
    if (fermi < 3) {
        // These are the six pairs of unequal positions. The caller has turned away repeated dial
        // digits, so a secret digit earns at most one Pico.
        for (auto [secret, dial] :
             {std::pair{s.SecretDigit1, s.DialDigit2}, std::pair{s.SecretDigit1, s.DialDigit3},
              std::pair{s.SecretDigit2, s.DialDigit1}, std::pair{s.SecretDigit2, s.DialDigit3},
              std::pair{s.SecretDigit3, s.DialDigit1}, std::pair{s.SecretDigit3, s.DialDigit2}}) {
            if (secret == dial) {
                clue += texts::Pico;
            }
        }
    }
    return clue.empty() ? std::string(texts::NoMatch) : clue;
}

} // namespace

// A rejected guess leaves AttemptNo and the history as they were, so it costs no attempt;
// GuessNumber is overwritten even then.
GuessResult EvaluateGuess(GameState& s) {
    s.GuessNumber = 100 * s.DialDigit1 + 10 * s.DialDigit2 + s.DialDigit3;
    // Tested before the leading zero, so dials at 0 0 5, or untouched at 0 0 0, are reported as
    // duplicates.
    if (s.DialDigit1 == s.DialDigit2 || s.DialDigit1 == s.DialDigit3 ||
        s.DialDigit2 == s.DialDigit3) {
        return {GuessVerdict::RejectedDuplicateDigits, {}, GameOutcome::Continue};
    }
    if (s.DialDigit1 == 0) {
        return {GuessVerdict::RejectedLeadingZero, {}, GameOutcome::Continue};
    }

    const std::string clue = ClueText(s);
    // Attempt numbers past the history have no entry; such a guess is left unrecorded.
    if (s.AttemptNo >= 0 && s.AttemptNo < HistorySize) {
        s.GuessHistory[static_cast<size_t>(s.AttemptNo)] = s.GuessNumber;
    }

    // Uses the attempt number before it is raised: a first guess of 123 with one hit reads
    // "Versuch Nr.1  -> Fermi  ( 123 - )".
    StatusLine line = "Versuch Nr." + std::to_string(s.AttemptNo) + "  -> " + clue + " ( ";
    for (int32_t entry : s.GuessHistory) {
        if (entry != EmptyEntry) {
            line += std::to_string(entry) + " -";
        }
    }
    line += " )";

    ++s.AttemptNo;
    GameOutcome outcome = GameOutcome::Continue;
    // AttemptNo already counts the next guess here, so after the ninth it is 10. A correct ninth
    // guess fails the second test and wins.
    if (s.AttemptNo == MaxAttempts + 1 && s.SecretNumber != s.GuessNumber) {
        outcome = GameOutcome::Lost;
    } else if (s.SecretNumber == s.GuessNumber) {
        outcome = GameOutcome::Won;
    }
    return {GuessVerdict::Scored, std::move(line), outcome};
}

} // namespace game
