// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Randomized trials on the real program, as a player's input comes: bursts of nested dial
// presses of random length and pace with a guess right behind them, and closes and SIGTERMs at
// a random moment of a random pause. Prints what was lost, per kind, and fails on any loss.
// KRIMPO_STRESS_TRIALS sets the number of trials (default 4), KRIMPO_STRESS_MAX_PRESSES the
// longest burst (default 100), KRIMPO_STRESS_SEED the seed (printed, so a failing run can be
// repeated); under run_with_wm.sh the closes go through the
// window manager (_NET_CLOSE_WINDOW), on a bare server straight to the window.
#include "support/controls.h"
#include "support/real_program.h"
#include "support/window_close.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <map>
#include <random>
#include <string>

namespace {

using real_program::Program;

enum class Pause { Click, StartAnimation, Laser, DeepStorm };
const char* const PauseNames[] = {"click pause", "start animation", "laser pause", "deep storm"};

int EnvInt(const char* name, int fallback) {
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(name, &ok);
    return ok ? v : fallback;
}

class Stress : public ::testing::Test {
  protected:
    std::mt19937 random;
    const QByteArray wm = qgetenv("KRIMPO_WM");
    std::map<std::string, std::pair<int, int>> tally; // kind -> trials, losses

    int between(int from, int to) { return std::uniform_int_distribution<int>(from, to)(random); }

    void count(const std::string& kind, bool lost) {
        auto& t = tally[kind];
        ++t.first;
        t.second += lost ? 1 : 0;
    }

    // The close a player makes: through the window manager when there is one.
    void close(Program& p) {
        if (wm.isEmpty()) {
            real_program::SendDeleteWindow(p.window());
            return;
        }
        xcb_connection_t* c = real_program::X11Connection();
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        real_program::SendClientMessage(
            p.window(), "_NET_CLOSE_WINDOW", {XCB_CURRENT_TIME, 2, 0, 0, 0}, root,
            XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
    }

    static bool launch(Program& p, bool started) {
        if (!p.start() || p.waitForWindow() == 0) {
            return false;
        }
        QThread::msleep(200); // the first exposure
        return !started || p.startGame();
    }

    // Presses on random dials at a random pace, then the guess: every press is counted and the
    // guess is answered (scored, or refused with a box for a 0 on the first dial).
    void burst(int trial) {
        Program p(QStringLiteral(KRIMPO_PROGRAM), QStringLiteral(KRIMPO_DATA_DIR));
        ASSERT_TRUE(launch(p, true)) << "trial " << trial << ": the game never started";
        const int presses = between(1, EnvInt("KRIMPO_STRESS_MAX_PRESSES", 100));
        const int gap = between(20, 80);
        int counts[3] = {0, 0, 0};
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < presses; ++i) {
            const int dial = between(0, 2);
            ++counts[dial];
            QThread::msleep(
                static_cast<unsigned long>(std::max<qint64>(0, i * gap - clock.elapsed())));
            p.clickDial(dial);
        }
        QThread::msleep(static_cast<unsigned long>(between(0, 2 * gap)));
        p.clickStart();
        const int want[3] = {counts[0] % 10, counts[1] % 10, counts[2] % 10};
        const bool refused =
            want[0] == 0 || want[0] == want[1] || want[0] == want[2] || want[1] == want[2];
        // Each wave of nested presses past the bound waits out one laser pause.
        const int timeout = 15000 + presses * 60;
        bool answered = false;
        if (refused) {
            QElapsedTimer wait;
            wait.start();
            while (!answered && wait.elapsed() < timeout) {
                answered = !real_program::Xdotool({"search", "--all", "--onlyvisible", "--pid",
                                                   QString::number(p.process().processId()),
                                                   "--name", "^Information$"})
                                .isEmpty();
                QThread::msleep(50);
            }
        } else {
            answered =
                p.waitForState([](const game::GameState& s) { return s.AttemptNo == 2; }, timeout);
        }
        const auto s = p.state();
        const bool dialsRight =
            s && s->DialDigit1 == want[0] && s->DialDigit2 == want[1] && s->DialDigit3 == want[2];
        count("burst: guess after it", !answered);
        count("burst: dial presses", !dialsRight);
        if (!answered || !dialsRight) {
            std::printf("trial %d: burst of %d presses %d ms apart: guess %s, dials %s\n", trial,
                        presses, gap, answered ? "answered" : "LOST",
                        dialsRight ? "right" : "WRONG");
        }
    }

    // A close or SIGTERM at a random moment of a random pause: the program ends, code 0.
    void ending(int trial, bool sigterm) {
        const auto pause = static_cast<Pause>(between(0, 3));
        Program p(QStringLiteral(KRIMPO_PROGRAM), QStringLiteral(KRIMPO_DATA_DIR));
        const bool started = pause == Pause::Laser || pause == Pause::DeepStorm;
        ASSERT_TRUE(launch(p, started)) << "trial " << trial << ": the game never started";
        int endAt = 0;
        switch (pause) {
        case Pause::Click:
            endAt = between(50, 450);
            p.clickStart();
            break;
        case Pause::StartAnimation:
            endAt = between(550, 1950);
            p.clickStart();
            break;
        case Pause::Laser:
            endAt = between(50, 950);
            p.clickDial(between(0, 2));
            break;
        case Pause::DeepStorm:
            endAt = between(200, 950);
            p.clickDial(between(0, 2), between(65, 150));
            break;
        }
        QThread::msleep(static_cast<unsigned long>(endAt));
        if (sigterm) {
            ::kill(static_cast<pid_t>(p.process().processId()), SIGTERM);
        } else {
            close(p);
        }
        const bool ended = p.process().waitForFinished(10000);
        const bool clean = ended && p.process().exitStatus() == QProcess::NormalExit &&
                           p.process().exitCode() == 0;
        count(std::string(sigterm ? "SIGTERM in " : "close in ") +
                  PauseNames[static_cast<int>(pause)],
              !clean);
        if (!clean) {
            std::printf("trial %d: %s %d ms into the %s: %s\n", trial,
                        sigterm ? "SIGTERM" : "close", endAt, PauseNames[static_cast<int>(pause)],
                        ended ? "ended, but not with code 0" : "LOST, still running");
        }
    }
};

TEST_F(Stress, NothingThePlayerDoesIsLost) {
    const int trials = EnvInt("KRIMPO_STRESS_TRIALS", 4);
    const auto seed = static_cast<unsigned>(
        EnvInt("KRIMPO_STRESS_SEED", static_cast<int>(std::random_device{}() & 0x7fffffff)));
    random.seed(seed);
    std::printf("%d trials, seed %u, %s\n", trials, seed,
                wm.isEmpty() ? "no window manager" : wm.constData());
    for (int trial = 0; trial < trials && !HasFatalFailure(); ++trial) {
        switch (between(0, 2)) {
        case 0:
            burst(trial);
            break;
        case 1:
            ending(trial, false);
            break;
        default:
            ending(trial, true);
            break;
        }
    }
    int lost = 0;
    std::printf("%-32s %7s %6s\n", "kind", "trials", "lost");
    for (const auto& [kind, t] : tally) {
        std::printf("%-32s %7d %6d\n", kind.c_str(), t.first, t.second);
        lost += t.second;
    }
    std::fflush(stdout);
    EXPECT_EQ(lost, 0);
}

} // namespace
