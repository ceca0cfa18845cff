// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The kinds of pause an ending can fall into on the real program, one table for every desktop:
// what leads up to each, the press that starts it, and the stretch after the press that the
// ending falls into, up to when the handler's last pause ends.
#pragma once

#include "support/real_program.h"

#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>

#include <random>
#include <string>

namespace real_program {

enum class Pause { Idle, Click, StartAnimation, Laser, Raten, Win, Loss, Exit, DeepStorm };

// Presses on a dial, each inside the pause of the one before: more than the pauses may nest.
inline constexpr int StormPresses = 93;

struct PauseKind {
    Pause pause;
    const char* name;
    int from; // ms after the press: the ending falls between from and to,
    int to;
    int handlerEnds; // and the handler's last pause ends here (0: nothing runs)
};

// The ending comes at least 200 ms before the handler ends: on a loaded machine the ending
// itself takes that long to arrive, and one that came after the end would prove nothing.
inline constexpr PauseKind PauseKinds[] = {
    {Pause::Idle, "Idle", 0, 500, 0},
    {Pause::Click, "ClickPause", 100, 400, 2003}, // the click pause, then the start animation
    {Pause::StartAnimation, "StartAnimation", 600, 1800, 2003},
    {Pause::Laser, "LaserPause", 100, 800, 1000},
    {Pause::Raten, "RatenPause", 100, 300, 500}, // the click pause of a wrong guess
    {Pause::Win, "WinPause", 600, 5300, 5500},   // the click pause, then the win's
    {Pause::Loss, "Loss", 100, 300, 500},        // the click pause of the ninth wrong guess
    {Pause::Exit, "ExitPause", 100, 2300, 2500},
    // The presses take about 150 ms; the innermost of the nested pauses runs a second after
    // the deepest of them, with input held back past the bound.
    {Pause::DeepStorm, "DeepStorm", 400, 800, 1000},
};

inline void PrintTo(const PauseKind& kind, std::ostream* os) {
    *os << kind.name;
}

// A moment between from and to, different on every try.
inline int SomeMomentBetween(int from, int to) {
    static std::mt19937 random{std::random_device{}()};
    return std::uniform_int_distribution<int>(from, to)(random);
}

// Brings the game to where the pause's press comes next; what failed, or nothing.
inline std::string LeadUpTo(Program& program, Pause pause) {
    switch (pause) {
    case Pause::Idle:
    case Pause::Click:
    case Pause::StartAnimation:
    case Pause::Exit:
        return {};
    case Pause::Laser:
    case Pause::DeepStorm:
        return program.startGame() ? "" : "the start never finished";
    case Pause::Win:
        if (!program.startGame()) {
            return "the start never finished";
        }
        return program.setDialsToTheSecret() ? "" : "the dials never showed the secret";
    case Pause::Raten:
    case Pause::Loss:
        if (!program.startGame()) {
            return "the start never finished";
        }
        if (!program.setDialsToAWrongGuess()) {
            return "the dials never showed the guess";
        }
        // Eight wrong guesses, each waited out: the ninth is the last.
        for (int attempt = 2; pause == Pause::Loss && attempt <= 9; ++attempt) {
            program.clickStart();
            if (!program.waitForState(
                    [&](const game::GameState& s) { return s.AttemptNo == attempt; }, 5000)) {
                return "a wrong guess was not scored";
            }
            QThread::msleep(600);
        }
        return {};
    }
    return {};
}

// Where the press that starts the pause clicks, in the client area; nothing for none.
inline std::optional<QPoint> PressPoint(Pause pause) {
    switch (pause) {
    case Pause::Idle:
        return std::nullopt;
    case Pause::Laser:
    case Pause::DeepStorm:
        return controls::DialPress(0);
    case Pause::Exit:
        return controls::ButtonPress(controls::ExitButton);
    default:
        return controls::ButtonPress(controls::StartButton);
    }
}

// Whether the press was taken, where the game's variables show it by the time the ending
// comes; nothing where they cannot yet.
inline std::optional<bool> PressTaken(Program& program, Pause pause) {
    const auto s = program.state();
    switch (pause) {
    case Pause::StartAnimation: // the secret is drawn after the click pause
        return s && s->SecretNumber != 0;
    case Pause::Laser:
        return s && s->DialDigit1 == 1;
    case Pause::Win: // scored, and equal to the secret
        return s && s->AttemptNo == 2 && s->GuessNumber == s->SecretNumber;
    default:
        return std::nullopt;
    }
}

// The press that starts the pause.
inline void Press(Program& program, Pause pause) {
    switch (pause) {
    case Pause::Idle:
        break;
    case Pause::Click:
    case Pause::StartAnimation:
    case Pause::Raten:
    case Pause::Win:
    case Pause::Loss:
        program.clickStart(); // "&Starten", later "&Raten": the same button
        break;
    case Pause::Laser:
        program.clickDial(0);
        break;
    case Pause::Exit:
        program.clickExit();
        break;
    case Pause::DeepStorm:
        program.clickDial(0, StormPresses);
        break;
    }
}

// How soon after its handler the program has ended. A sanitized program's exit (the leak check
// over a Wayland client's memory) took 2.4 s once.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr int EndsWithin = 5000;
#else
inline constexpr int EndsWithin = 2000;
#endif

// After an ending made while the pause ran (clock started at the press): the program stays
// while its handler runs, then ends, normally and with code 0, within EndsWithin of it.
inline void ExpectEndOnceTheHandlerHasFinished(Program& program, const QElapsedTimer& clock,
                                               int handlerEnds) {
    QProcess& process = program.process();
    // Only while the handler still runs, clear of its end: an ending that took longer to
    // arrive than that says nothing about it.
    if (const qint64 left = handlerEnds - 150 - clock.elapsed(); handlerEnds > 0 && left > 0) {
        ASSERT_FALSE(process.waitForFinished(static_cast<int>(left)))
            << "ended before the handler had finished, " << clock.elapsed()
            << " ms after the press, with code " << process.exitCode()
            << (process.exitStatus() == QProcess::CrashExit ? " (crashed)" : "");
    }
    ASSERT_TRUE(process.waitForFinished(handlerEnds + EndsWithin + 2000))
        << "still running after the handler";
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_LE(clock.elapsed(), handlerEnds + EndsWithin);
}

} // namespace real_program
