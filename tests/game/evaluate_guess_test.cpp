// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Checking and scoring guesses, with the texts byte for byte.
#include "game/evaluate_guess.h"
#include "game/new_zahl.h"
#include "game/texts.h"

#include <gtest/gtest.h>

namespace {

using game::GameOutcome;
using game::GuessVerdict;

// Sets the digits directly instead of drawing them, then runs the steps of a new game: the digits
// 1, 3, 4 become the number 134, the dials go to 0 and the attempt counter to 1.
game::GameState NewGameWithSecret(int32_t a, int32_t b, int32_t c) {
    game::GameState s;
    s.SecretDigit1 = a;
    s.SecretDigit2 = b;
    s.SecretDigit3 = c;
    game::ComputeSecretNumber(s);
    game::ResetDials(s);
    game::ResetAttempts(s);
    return s;
}

// Enters a guess the way a player does, through the dials that EvaluateGuess reads. The state is
// changed in place, so successive calls on one state play one game.
game::GuessResult Guess(game::GameState& s, int32_t a, int32_t b, int32_t c) {
    s.DialDigit1 = a;
    s.DialDigit2 = b;
    s.DialDigit3 = c;
    return game::EvaluateGuess(s);
}

TEST(EvaluateGuess, WorkedExampleByteForByte) {
    auto s = NewGameWithSecret(1, 3, 4);
    struct Step {
        int32_t a, b, c;
        const char* line;
        GameOutcome outcome;
    };
    // Against 134, the guess 123 has its 1 in place (Fermi), its 3 misplaced (Pico) and a 2 that
    // earns nothing. Every Fermi or Pico brings its own trailing space, hence two spaces before
    // the bracket; "KRIMPO !" has none and leaves one.
    const Step steps[] = {
        {1, 2, 3, "Versuch Nr.1  -> Fermi Pico  ( 123 - )", GameOutcome::Continue},
        {5, 6, 7, "Versuch Nr.2  -> KRIMPO ! ( 123 -567 - )", GameOutcome::Continue},
        {1, 4, 3, "Versuch Nr.3  -> Fermi Pico Pico  ( 123 -567 -143 - )", GameOutcome::Continue},
        {1, 3, 4, "Versuch Nr.4  -> Fermi Fermi Fermi  ( 123 -567 -143 -134 - )", GameOutcome::Won},
    };
    for (const auto& step : steps) {
        // Only the third step matches, so the rejected guesses are made once, after two scored
        // ones have moved the counter from 1 to 3. The next line must still read Nr.3 and list
        // neither 043 nor 443.
        if (step.a == 1 && step.b == 4) {
            // Rejected guesses between attempts 2 and 3 count for nothing.
            EXPECT_EQ(Guess(s, 0, 4, 3).verdict, GuessVerdict::RejectedLeadingZero);
            EXPECT_EQ(Guess(s, 4, 4, 3).verdict, GuessVerdict::RejectedDuplicateDigits);
            EXPECT_EQ(s.AttemptNo, 3);
        }
        const auto r = Guess(s, step.a, step.b, step.c);
        ASSERT_EQ(r.verdict, GuessVerdict::Scored);
        EXPECT_EQ(r.statusLine, step.line);
        EXPECT_EQ(r.outcome, step.outcome);
    }
    // The winning guess advances the counter too: four scored guesses from 1 give 5.
    EXPECT_EQ(s.AttemptNo, 5);
    EXPECT_EQ(s.GuessNumber, 134);
}

TEST(EvaluateGuess, VerdictsAndGuessNumber) {
    struct Case {
        int32_t a, b, c;
        GuessVerdict verdict;
        int32_t guessNumber;
    };
    // The order of the checks shows in 007, which has both faults and is reported as a duplicate;
    // 012 has three different digits and so reaches the zero check. A zero in the second or third
    // place is allowed. The guess number is formed even for a rejected guess, so 012 leaves 12.
    const Case cases[] = {
        {0, 0, 0, GuessVerdict::RejectedDuplicateDigits, 0},
        {0, 0, 7, GuessVerdict::RejectedDuplicateDigits, 7},
        {0, 0, 5, GuessVerdict::RejectedDuplicateDigits, 5},
        {3, 5, 3, GuessVerdict::RejectedDuplicateDigits, 353},
        {2, 9, 9, GuessVerdict::RejectedDuplicateDigits, 299},
        {0, 1, 2, GuessVerdict::RejectedLeadingZero, 12},
        {1, 0, 2, GuessVerdict::Scored, 102},
        {1, 2, 0, GuessVerdict::Scored, 120},
    };
    for (const auto& c : cases) {
        auto s = NewGameWithSecret(9, 8, 7);
        // A copy, because Guess changes `s` and the counter and history are compared with their
        // former values.
        const auto before = s;
        const auto r = Guess(s, c.a, c.b, c.c);
        EXPECT_EQ(r.verdict, c.verdict) << c.a << c.b << c.c;
        EXPECT_EQ(s.GuessNumber, c.guessNumber);
        if (c.verdict != GuessVerdict::Scored) {
            EXPECT_EQ(s.AttemptNo, before.AttemptNo);
            EXPECT_EQ(s.GuessHistory, before.GuessHistory);
        } else {
            EXPECT_EQ(s.AttemptNo, before.AttemptNo + 1);
        }
    }
}

// Two Fermi with one Pico is missing because it cannot occur: once two digits are in place, a
// third digit that belongs to the secret has only its own place left.
TEST(EvaluateGuess, EveryClueForm) {
    struct Case {
        int32_t a, b, c;
        const char* clue;
    };
    // Secret 134.
    const Case cases[] = {
        {1, 3, 4, "Fermi Fermi Fermi "}, {1, 3, 5, "Fermi Fermi "}, {1, 4, 3, "Fermi Pico Pico "},
        {1, 4, 5, "Fermi Pico "},        {1, 5, 6, "Fermi "},       {3, 4, 1, "Pico Pico Pico "},
        {3, 1, 5, "Pico Pico "},         {5, 1, 6, "Pico "},        {5, 6, 7, "KRIMPO !"},
        {2, 1, 3, "Pico Pico "},         {2, 0, 1, "Pico "},        {7, 3, 0, "Fermi "},
    };
    for (const auto& c : cases) {
        // A new game for each case keeps the line at Nr.1 with a single entry in its list.
        auto s = NewGameWithSecret(1, 3, 4);
        const auto r = Guess(s, c.a, c.b, c.c);
        const std::string expected = std::string("Versuch Nr.1  -> ") + c.clue + " ( " +
                                     std::to_string(100 * c.a + 10 * c.b + c.c) + " - )";
        EXPECT_EQ(r.statusLine, expected);
    }
}

// A repeated guess is neither rejected nor merged with the earlier one; it costs an attempt like
// any other.
TEST(EvaluateGuess, SameGuessTwiceIsListedTwice) {
    auto s = NewGameWithSecret(1, 3, 4);
    Guess(s, 5, 6, 7);
    const auto r = Guess(s, 5, 6, 7);
    EXPECT_EQ(r.statusLine, "Versuch Nr.2  -> KRIMPO ! ( 567 -567 - )");
    EXPECT_EQ(s.AttemptNo, 3);
}

TEST(EvaluateGuess, NinthAttemptDecidesTheGame) {
    for (bool hit : {false, true}) {
        auto s = NewGameWithSecret(9, 8, 7);
        // All the misses use digits from 1 to 6, so none of them shares a digit with 987 and the
        // game is sure to reach its ninth attempt.
        const int32_t misses[8][3] = {{1, 2, 3}, {1, 2, 4}, {1, 2, 5}, {1, 2, 6},
                                      {1, 3, 2}, {1, 3, 4}, {1, 3, 5}, {1, 3, 6}};
        for (const auto& m : misses) {
            EXPECT_EQ(Guess(s, m[0], m[1], m[2]).outcome, GameOutcome::Continue);
        }
        const auto r = hit ? Guess(s, 9, 8, 7) : Guess(s, 4, 5, 6);
        EXPECT_EQ(r.outcome, hit ? GameOutcome::Won : GameOutcome::Lost);
        const std::string last = hit ? "Fermi Fermi Fermi  ( " : "KRIMPO ! ( ";
        // The deciding guess is listed as well, as the ninth entry, whether it wins or loses.
        EXPECT_EQ(r.statusLine, "Versuch Nr.9  -> " + last +
                                    "123 -124 -125 -126 -132 -134 -135 -136 -" +
                                    (hit ? "987" : "456") + " - )");
        EXPECT_EQ(s.AttemptNo, 10);
    }
}

TEST(EvaluateGuess, AttemptsPastTheHistoryAreScoredNotRecorded) {
    auto s = NewGameWithSecret(9, 8, 7);
    // Eight misses use up attempts 1 to 8, so the hit that follows takes the ninth and last entry
    // of the history.
    for (int i = 0; i < 8; ++i) {
        Guess(s, 1, 2, 3);
    }
    EXPECT_EQ(Guess(s, 9, 8, 7).outcome, GameOutcome::Won); // attempt 9
    const auto history = s.GuessHistory;
    const std::string listed = "123 -123 -123 -123 -123 -123 -123 -123 -987 - )";

    // A press nested in the win pause scores again under attempt 10, then 11.
    auto r = Guess(s, 9, 8, 7);
    EXPECT_EQ(r.outcome, GameOutcome::Won);
    EXPECT_EQ(r.statusLine, "Versuch Nr.10  -> Fermi Fermi Fermi  ( " + listed);
    r = Guess(s, 1, 2, 3);
    EXPECT_EQ(r.outcome, GameOutcome::Continue) << "past attempt 10 a miss no longer loses";
    EXPECT_EQ(r.statusLine, "Versuch Nr.11  -> KRIMPO ! ( " + listed);
    EXPECT_EQ(s.AttemptNo, 12);
    // The two extra guesses moved the counter from 10 to 12 but must leave all nine entries as
    // they were.
    EXPECT_EQ(s.GuessHistory, history);
}

TEST(EvaluateGuess, AttemptZeroFillsTheFirstEntry) {
    // A game whose start stopped before its reset scores from attempt 0.
    game::GameState s;
    // Neither ResetDials nor ResetAttempts is called here, so the counter keeps its initial 0 and
    // the history its empty entries.
    s.SecretDigit1 = 1;
    s.SecretDigit2 = 2;
    s.SecretDigit3 = 3;
    game::ComputeSecretNumber(s);
    auto r = Guess(s, 4, 5, 6);
    EXPECT_EQ(r.statusLine, "Versuch Nr.0  -> KRIMPO ! ( 456 - )");
    // After a normal start attempt 1 fills the first entry, but here it must come second and leave
    // 456 standing, so the place in the list does not follow from the attempt number alone.
    r = Guess(s, 3, 2, 1);
    EXPECT_EQ(r.statusLine, "Versuch Nr.1  -> Fermi Pico Pico  ( 456 -321 - )");
}

TEST(Texts, EndAndLossMessagesAreWindows1252) {
    const std::string end = game::texts::EndLine;
    // The ü is a single byte in Windows-1252; in UTF-8 it would take two and the length would be
    // 28.
    EXPECT_EQ(end.size(), 27u);
    // The cast matters where char is signed, as the byte 0xFC would then read as -4.
    EXPECT_EQ(static_cast<unsigned char>(end[22]), 252);
    // The literal is split after \xFC because a hex escape takes in every hex digit that follows,
    // and the "c" of "ck" is one.
    EXPECT_EQ(end, "Neues Spiel - Neues Gl\xFC"
                   "ck ?");
    EXPECT_EQ(game::texts::LossMessage(134),
              "9 Versuche - was soll das !\rMeine Zahl war die 134 !");
    for (const std::string box :
         {game::texts::DuplicateDigitsMessage, game::texts::LeadingZeroMessage}) {
        // Two carriage returns make three lines of text; the checks below rule out a trailing one
        // and any line feed.
        EXPECT_EQ(std::count(box.begin(), box.end(), '\r'), 2);
        EXPECT_NE(box.back(), '\r');
        EXPECT_EQ(box.find('\n'), std::string::npos);
    }
}

} // namespace
