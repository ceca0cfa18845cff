// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Randomized trials on the real program, as a player's input comes: bursts of nested dial
// presses of random length and pace with a guess right behind them, and closes and SIGTERMs at
// a random moment of a random pause. Prints what was lost, per kind, and fails on any loss.
// KRIMPO_STRESS_TRIALS sets the number of trials (default 4), KRIMPO_STRESS_MAX_PRESSES the
// longest burst (default 100), KRIMPO_STRESS_SEED the seed (printed, so a failing run can be
// repeated); under run_with_wm.sh the closes go through the
// window manager (_NET_CLOSE_WINDOW), on a bare server straight to the window; under
// run_nested_wayland.sh the program is a Wayland client of the nested mutter, played through
// its output window, and a close is mutter's Alt+F4 (xdg_toplevel.close).
#include "support/controls.h"
#include "support/real_program.h"
#include "support/window_close.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QRegularExpression>
#include <QScreen>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using real_program::Program;

enum class Pause { Click, StartAnimation, Laser, DeepStorm };
const char* const PauseNames[] = {"click pause", "start animation", "laser pause", "deep storm"};

// On the nested compositor's output, the game's client area is where its pure yellow starts.
std::optional<QPoint> YellowCorner(unsigned long output) {
    const QImage image =
        QGuiApplication::primaryScreen()->grabWindow(output).toImage().convertToFormat(
            QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if ((line[x] & 0xffffff) == 0xffff00) {
                return QPoint(x, y);
            }
        }
    }
    return std::nullopt;
}

int EnvInt(const char* name, int fallback) {
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(name, &ok);
    return ok ? v : fallback;
}

class Stress : public ::testing::Test {
  protected:
    std::mt19937 random;
    const QByteArray wm = qgetenv("KRIMPO_WM");
    const QString wayland = qEnvironmentVariable("KRIMPO_WAYLAND_DISPLAY");
    std::map<std::string, std::pair<int, int>> tally; // kind -> trials, losses
    int longestHold = 0; // the longest the server held a burst's click, in ms; -1: for good

    int between(int from, int to) { return std::uniform_int_distribution<int>(from, to)(random); }

    void count(const std::string& kind, bool lost) {
        auto& t = tally[kind];
        ++t.first;
        t.second += lost ? 1 : 0;
    }

    // The close a player makes: through the window manager or compositor when there is one.
    void close(Program& p) {
        if (!wayland.isEmpty()) {
            real_program::Xdotool({"key", "alt+F4"});
            return;
        }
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

    bool launch(Program& p, bool started) {
        if (wayland.isEmpty()) {
            if (!p.start() || p.waitForWindow() == 0) {
                return false;
            }
        } else if (!launchOnWayland(p)) {
            return false;
        }
        QThread::msleep(200); // the first exposure
        return !started || p.startGame();
    }

    bool launchOnWayland(Program& p) {
        auto env = p.process().processEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
        env.insert(QStringLiteral("WAYLAND_DISPLAY"), wayland);
        // The boxes are no X windows here: their titles are read from the protocol log.
        env.insert(QStringLiteral("WAYLAND_DEBUG"), QStringLiteral("client"));
        env.insert(QStringLiteral("GALLIUM_DRIVER"), QStringLiteral("softpipe"));
        p.process().setProcessEnvironment(env);
        p.process().setStandardErrorFile(p.folder() + QStringLiteral("/wayland.log"));
        const QString tree = real_program::Run(QStringLiteral("xwininfo"), {"-root", "-tree"});
        const auto m = QRegularExpression(QStringLiteral("(0x[0-9a-f]+) \"mutter\"")).match(tree);
        if (!m.hasMatch()) {
            return false;
        }
        const unsigned long output = m.captured(1).toULong(nullptr, 16);
        // The window of the trial before must have gone from the output first, and the new
        // one must have settled where the compositor put it.
        QElapsedTimer wait;
        wait.start();
        while (YellowCorner(output) && wait.elapsed() < 5000) {
            QThread::msleep(50);
        }
        if (!p.start()) {
            return false;
        }
        std::optional<QPoint> corner;
        std::optional<QPoint> before;
        while ((!corner || corner != before) && wait.elapsed() < 20000) {
            before = corner;
            QThread::msleep(100);
            corner = YellowCorner(output);
        }
        if (!corner || corner != before) {
            return false;
        }
        p.showsIn(output, *corner);
        QThread::msleep(300);
        return true;
    }

    bool showsInformationBox(Program& p) {
        if (wayland.isEmpty()) {
            return !real_program::Xdotool({"search", "--all", "--onlyvisible", "--pid",
                                           QString::number(p.process().processId()), "--name",
                                           "^Information$"})
                        .isEmpty();
        }
        QFile log(p.folder() + QStringLiteral("/wayland.log"));
        return log.open(QIODevice::ReadOnly) &&
               log.readAll().contains("set_title(\"Information\")");
    }

    // Presses on random dials at a random pace, then the guess: every press is counted and the
    // guess is answered (scored, or refused with a box for a 0 on the first dial).
    // The dial of each press: random, unless given.
    void burst(int trial, std::vector<int> dials = {}, int gap = 0, int guessAfter = -1) {
        Program p(QStringLiteral(KRIMPO_PROGRAM), QStringLiteral(KRIMPO_DATA_DIR));
        ASSERT_TRUE(launch(p, true)) << "trial " << trial << ": the game never started";
        if (dials.empty()) {
            dials.resize(static_cast<size_t>(between(1, EnvInt("KRIMPO_STRESS_MAX_PRESSES", 100))));
            for (int& dial : dials) {
                dial = between(0, 2);
            }
            gap = between(20, 80);
            guessAfter = between(0, 2 * gap);
        }
        const int presses = static_cast<int>(dials.size());
        int counts[3] = {0, 0, 0};
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < presses; ++i) {
            const int dial = dials[static_cast<size_t>(i)];
            ++counts[dial];
            QThread::msleep(
                static_cast<unsigned long>(std::max<qint64>(0, i * gap - clock.elapsed())));
            p.clickDial(dial);
        }
        QThread::msleep(static_cast<unsigned long>(
            std::max<qint64>(0, presses * gap + guessAfter - gap - clock.elapsed())));
        p.clickStart();
        const int want[3] = {counts[0] % 10, counts[1] % 10, counts[2] % 10};
        // The guess is answered with a score or, for dials the game refuses (a 0 first, a digit
        // twice), with a box: either is an answer, judged against the dials the game shows, so
        // that a miscounted dial is not reported as a lost guess as well.
        const int timeout = 15000 + presses * 60; // each wave past the bound waits a laser pause
        bool scored = false;
        bool refusedWithBox = false;
        QElapsedTimer wait;
        wait.start();
        while (!scored && !refusedWithBox && wait.elapsed() < timeout) {
            const auto now = p.state();
            scored = now && now->AttemptNo == 2;
            refusedWithBox = !scored && showsInformationBox(p);
            QThread::msleep(50);
        }
        const auto s = p.state();
        const bool refused =
            s && (s->DialDigit1 == 0 || s->DialDigit1 == s->DialDigit2 ||
                  s->DialDigit1 == s->DialDigit3 || s->DialDigit2 == s->DialDigit3);
        const bool answered = refused ? refusedWithBox : scored;
        const bool dialsRight =
            s && s->DialDigit1 == want[0] && s->DialDigit2 == want[1] && s->DialDigit3 == want[2];
        longestHold =
            p.longestHold() < 0 || longestHold < 0 ? -1 : std::max(longestHold, p.longestHold());
        count("burst: guess after it", !answered);
        count("burst: dial presses", !dialsRight);
        if (!answered || !dialsRight) {
            std::printf("trial %d: burst of %d presses %d ms apart: guess %s, dials %d %d %d "
                        "for %d %d %d\n",
                        trial, presses, gap, answered ? "answered" : "LOST", s ? s->DialDigit1 : -1,
                        s ? s->DialDigit2 : -1, s ? s->DialDigit3 : -1, want[0], want[1], want[2]);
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

// The burst a player reported losing the guess after: 76 presses on the first dial, 2 on the
// second, 3 on the third, 50 ms apart, each its own pointer move and click, the guess 50 ms
// after the last; past the nesting bound the presses wait, and the guess behind them.
TEST_F(Stress, TheGuessRightAfterALongBurstIsAnswered) {
    std::vector<int> dials(76, 0);
    dials.insert(dials.end(), {1, 1, 2, 2, 2});
    burst(0, dials, 50, 50);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(tally["burst: guess after it"], std::make_pair(1, 0)) << "the guess was lost";
    EXPECT_EQ(tally["burst: dial presses"], std::make_pair(1, 0)) << "a dial press was lost";
}

TEST_F(Stress, NothingThePlayerDoesIsLost) {
    const int trials = EnvInt("KRIMPO_STRESS_TRIALS", 4);
    const auto seed = static_cast<unsigned>(
        EnvInt("KRIMPO_STRESS_SEED", static_cast<int>(std::random_device{}() & 0x7fffffff)));
    random.seed(seed);
    std::printf("%d trials, seed %u, %s\n", trials, seed,
                !wayland.isEmpty() ? "nested mutter, Wayland"
                : wm.isEmpty()     ? "no window manager"
                                   : wm.constData());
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
    std::printf("longest a click waited to be handed on by the server: %d ms\n", longestHold);
    std::printf("%-32s %7s %6s\n", "kind", "trials", "lost");
    for (const auto& [kind, t] : tally) {
        std::printf("%-32s %7d %6d\n", kind.c_str(), t.first, t.second);
        lost += t.second;
    }
    std::fflush(stdout);
    EXPECT_EQ(lost, 0);
}

} // namespace
