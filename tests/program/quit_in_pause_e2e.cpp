// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// SIGTERM, and a close from the window manager, while each kind of pause runs: the program
// lets the running handler finish, then ends with code 0, and (in the sanitizer build) with
// nothing reported by AddressSanitizer or LeakSanitizer. Each try ends at a random moment of
// its pause; run with --gtest_repeat=N for many tries. On a bare X server the close is sent
// to the window straight; where a window manager runs (KRIMPO_WM, run_with_wm.sh) it is asked
// to close the window, as its frame's close button does.
#include "support/pause_kinds.h"
#include "support/real_program.h"
#include "support/window_close.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using real_program::Pause;
using real_program::PauseKind;
using real_program::Program;
using real_program::SomeMomentBetween;
using real_program::StormPresses;

enum class Ending { Sigterm, Close };

struct Case {
    PauseKind kind;
    Ending ending;
};

std::string CaseName(const testing::TestParamInfo<Case>& info) {
    return std::string(info.param.kind.name) +
           (info.param.ending == Ending::Sigterm ? "_Sigterm" : "_Close");
}

std::vector<Case> EveryPauseAndEnding() {
    std::vector<Case> cases;
    for (const PauseKind& kind : real_program::PauseKinds) {
        for (Ending ending : {Ending::Sigterm, Ending::Close}) {
            cases.push_back({kind, ending});
        }
    }
    return cases;
}

class QuitInPause : public ::testing::TestWithParam<Case> {
  protected:
    Program program{QStringLiteral(KRIMPO_PROGRAM), QStringLiteral(KRIMPO_DATA_DIR)};

    void SetUp() override {
        program.process().setProcessChannelMode(QProcess::SeparateChannels);
        ASSERT_TRUE(program.start());
        ASSERT_NE(program.waitForWindow(), 0u) << "no window";
        // Let the first exposure pass, so the first click is not lost.
        QThread::msleep(200);
    }

    void end(Ending ending) {
        if (ending == Ending::Sigterm) {
            ::kill(static_cast<pid_t>(program.process().processId()), SIGTERM);
        } else if (qEnvironmentVariableIsEmpty("KRIMPO_WM")) {
            real_program::SendDeleteWindow(program.window());
        } else {
            real_program::AskWindowManagerToClose(program.window());
        }
    }
};

TEST_P(QuitInPause, EndsWithCodeZeroOnceTheHandlerHasFinished) {
    const Case c = GetParam();
    const std::string ledUp = real_program::LeadUpTo(program, c.kind.pause);
    ASSERT_EQ(ledUp, "");
    // When the ending comes, from the press; it falls anywhere inside the pause, clear of its
    // edges.
    const int endAt = SomeMomentBetween(c.kind.from, c.kind.to);
    const int handlerEnds = c.kind.handlerEnds;
    SCOPED_TRACE(testing::Message() << "ended " << endAt << " ms after the press");
    QElapsedTimer clock;
    clock.start();
    real_program::Press(program, c.kind.pause);
    QThread::msleep(static_cast<unsigned long>(std::max<qint64>(0, endAt - clock.elapsed())));
    ASSERT_NE(real_program::PressTaken(program, c.kind.pause), false) << "the press was lost";
    end(c.ending);
    real_program::ExpectEndOnceTheHandlerHasFinished(program, clock, handlerEnds);
    const QString err = QString::fromUtf8(program.process().readAllStandardError());
    for (const char* report : {"AddressSanitizer", "LeakSanitizer", "runtime error"}) {
        EXPECT_FALSE(err.contains(QLatin1String(report))) << err.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(EveryPause, QuitInPause, testing::ValuesIn(EveryPauseAndEnding()),
                         CaseName);

// A storm past the nesting bound, and then no further input at all: the presses held back are
// handled as soon as the depth falls, at the pace of their pauses, and none is lost.
TEST(RealProgramStorm, EveryPressPastTheBoundIsHandledWithoutFurtherInput) {
    Program program{QStringLiteral(KRIMPO_PROGRAM), QStringLiteral(KRIMPO_DATA_DIR)};
    ASSERT_TRUE(program.start());
    ASSERT_NE(program.waitForWindow(), 0u);
    QThread::msleep(200);
    ASSERT_TRUE(program.startGame());

    QElapsedTimer clock;
    clock.start();
    program.clickDial(0, StormPresses);
    // The digit passes the final one on the way; it is the end once it stays there for longer
    // than a laser pause, which any press still waiting would have to end with.
    int digit = -1;
    qint64 changedAt = 0;
    while (clock.elapsed() < 30000 &&
           !(digit == StormPresses % 10 && clock.elapsed() - changedAt > 1500)) {
        if (const auto s = program.state(); s && s->DialDigit1 != digit) {
            digit = s->DialDigit1;
            changedAt = clock.elapsed();
        }
        QThread::msleep(5);
    }
    // One press lost in ten would leave the same digit; the time tells those apart.
    EXPECT_EQ(digit, StormPresses % 10);
    // Two waves of nested presses, each held open by its innermost laser pause of a second.
    EXPECT_LT(changedAt, 3000);
    std::printf("%d presses: the last one handled %lld ms after the first\n", StormPresses,
                static_cast<long long>(changedAt));

    ::kill(static_cast<pid_t>(program.process().processId()), SIGTERM);
    ASSERT_TRUE(program.process().waitForFinished(10000));
    EXPECT_EQ(program.process().exitCode(), 0);
}

// Where no session bus runs the program neither launches one nor waits for one, with a HOME
// of its own or with one it cannot write: each press is handled at once, and the D-Bus
// libraries never run dbus-launch (a stand-in first on the PATH notes every call), which
// would leave a bus daemon behind on the display.
class RealProgramWithoutSessionBus : public ::testing::TestWithParam<bool> {};

TEST_P(RealProgramWithoutSessionBus, PressesAreHandledAtOnceAndNoBusIsLeftBehind) {
    const bool writableHome = GetParam();
    Program program{QStringLiteral(KRIMPO_PROGRAM), QStringLiteral(KRIMPO_DATA_DIR)};
    QTemporaryDir runtime;
    QTemporaryDir home;
    QTemporaryDir bin;
    const QString calls = bin.filePath(QStringLiteral("calls"));
    {
        QFile launcher(bin.filePath(QStringLiteral("dbus-launch")));
        ASSERT_TRUE(launcher.open(QIODevice::WriteOnly));
        launcher.write("#!/bin/sh\necho \"$@\" >> '" + calls.toUtf8() + "'\nexit 1\n");
        launcher.close();
        launcher.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    auto env = program.process().processEnvironment();
    env.insert(QStringLiteral("PATH"), bin.path() + u':' + env.value(QStringLiteral("PATH")));
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    // Not even root can make a folder inside /dev/null.
    env.insert(QStringLiteral("HOME"), writableHome ? home.path() : QStringLiteral("/dev/null/x"));
    program.process().setProcessEnvironment(env);
    ASSERT_TRUE(program.start());
    ASSERT_NE(program.waitForWindow(), 0u);
    QThread::msleep(200);

    QElapsedTimer clock;
    clock.start();
    program.clickStart();
    // The secret is drawn right after the click pause of 500 ms.
    EXPECT_TRUE(
        program.waitForState([](const game::GameState& s) { return s.SecretNumber != 0; }, 10000));
    EXPECT_LT(clock.elapsed(), 1300);
    ASSERT_TRUE(
        program.waitForState([](const game::GameState& s) { return s.AttemptNo == 1; }, 10000));
    QThread::msleep(100);
    // The dial tells a screen reader of its new digit: the first use of the accessibility bridge.
    clock.restart();
    program.clickDial(0);
    EXPECT_TRUE(
        program.waitForState([](const game::GameState& s) { return s.DialDigit1 == 1; }, 10000));
    EXPECT_LT(clock.elapsed(), 400);

    ::kill(static_cast<pid_t>(program.process().processId()), SIGTERM);
    ASSERT_TRUE(program.process().waitForFinished(10000));
    EXPECT_EQ(program.process().exitCode(), 0);
    QFile launched(calls);
    EXPECT_FALSE(launched.exists())
        << "dbus-launch was run: "
        << (launched.open(QIODevice::ReadOnly) ? launched.readAll().toStdString() : std::string());
}

INSTANTIATE_TEST_SUITE_P(Home, RealProgramWithoutSessionBus, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "Writable" : "Unwritable";
                         });

// The icon is set only after the first frame, to show that frame sooner; it must still come.
TEST(RealProgramIcon, TheWindowGetsItsIconSoonAfterItIsShown) {
    Program program{QStringLiteral(KRIMPO_PROGRAM), QStringLiteral(KRIMPO_DATA_DIR)};
    ASSERT_TRUE(program.start());
    ASSERT_NE(program.waitForWindow(), 0u);
    QElapsedTimer wait;
    wait.start();
    QString icon;
    while (wait.elapsed() < 5000) {
        icon = real_program::Run(QStringLiteral("xprop"),
                                 {"-id", QString::number(program.window()), "_NET_WM_ICON"});
        if (icon.contains(QLatin1String("Icon (128 x 128)"))) {
            break;
        }
        QThread::msleep(50);
    }
    // The sizes the window system gets: the .ico's and the PNGs up to 128.
    for (const char* size : {"32 x 32", "48 x 48", "64 x 64", "128 x 128"}) {
        EXPECT_TRUE(icon.contains(QLatin1String(size)))
            << size << " missing from " << icon.left(200).toStdString();
    }
    // Reading it took only the ICO reader: Qt's others (SVG, JPEG, GIF) are not loaded.
    QFile maps(QStringLiteral("/proc/%1/maps").arg(program.process().processId()));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    QStringList plugins;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const QString path = QString::fromLocal8Bit(line.mid(line.indexOf('/')));
        if (path.contains(QLatin1String("/imageformats/")) && !plugins.contains(path)) {
            plugins << path;
        }
    }
    EXPECT_EQ(plugins.size(), 1) << plugins.join(u' ').toStdString();
    EXPECT_TRUE(plugins.isEmpty() || plugins.first().endsWith(QLatin1String("/libqico.so")))
        << plugins.join(u' ').toStdString();
}

} // namespace
