// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The real program as a Wayland client of a nested mutter (see run_nested_wayland.sh): what it
// asks of the compositor is read from its own protocol log (WAYLAND_DEBUG), what the player
// sees from the compositor's output window on the X display, and it is played with xdotool
// clicks and keys into that window. Run with --gtest_repeat=N for many tries of the closes.
#include "support/pause_kinds.h"
#include "support/qt_print.h"
#include "support/real_program.h"
#include "support/wait_for.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QRegularExpression>
#include <QScreen>
#include <QSize>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

using desktop::WaitFor;
using real_program::Program;
using real_program::Xdotool;

using controls::Client;
// Qt's own decorations around the client area, where the compositor draws none.
constexpr QMargins Decoration(3, 30, 3, 3);
const QRgb Yellow = qRgb(255, 255, 0);

// The bounds of the window's pure yellow, which starts at the client area's top-left corner.
std::optional<QRect> YellowBounds(const QImage& image) {
    QRect bounds;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if ((line[x] & 0xffffff) == (Yellow & 0xffffff)) {
                bounds |= QRect(x, y, 1, 1);
            }
        }
    }
    return bounds.isEmpty() ? std::nullopt : std::optional<QRect>(bounds);
}

class Wayland : public ::testing::Test {
  protected:
    Program program{QStringLiteral(KRIMPO_PROGRAM), QStringLiteral(KRIMPO_DATA_DIR)};
    unsigned long output = 0;
    QPoint origin;

    void launch() {
        const QString display = qEnvironmentVariable("KRIMPO_WAYLAND_DISPLAY");
        ASSERT_FALSE(display.isEmpty()) << "run me through run_nested_wayland.sh";
        auto env = program.process().processEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
        env.insert(QStringLiteral("WAYLAND_DISPLAY"), display);
        env.insert(QStringLiteral("WAYLAND_DEBUG"), QStringLiteral("client"));
        // Qt sets up EGL for its window decorations though the program draws nothing with it.
        // Mesa's llvmpipe then keeps a block that only its driver refers to, and unloads the
        // driver at exit: the sanitizer build reports the block as the program's leak.
        // softpipe keeps none.
        env.insert(QStringLiteral("GALLIUM_DRIVER"), QStringLiteral("softpipe"));
        program.process().setProcessEnvironment(env);
        program.process().setStandardErrorFile(logPath());

        const QString tree = real_program::Run(QStringLiteral("xwininfo"), {"-root", "-tree"});
        const auto m = QRegularExpression(QStringLiteral("(0x[0-9a-f]+) \"mutter\"")).match(tree);
        ASSERT_TRUE(m.hasMatch()) << "no output window of the nested compositor";
        output = m.captured(1).toULong(nullptr, 16);
        // The last test's window can still show while mutter takes it down: once taken for this
        // one's, it had the clicks go to this one while mutter still zoomed it in.
        ASSERT_TRUE(WaitFor([&] { return !YellowBounds(grab()); }, 10000))
            << "the last program's window is still there";
        ASSERT_TRUE(program.start());
        std::optional<QRect> yellow;
        ASSERT_TRUE(WaitFor(
            [&] {
                yellow = YellowBounds(grab());
                return yellow && yellow->size() == Client - QSize(0, 19);
            },
            15000))
            << "the window never showed";
        origin = yellow->topLeft();
        program.showsIn(output, origin);
        QThread::msleep(300);
    }

    // Moves the pointer there and lets it rest: a click that comes with the pointer's entry
    // into the compositor's window can go amiss on a loaded machine.
    void restPointerAt(QPoint at) {
        Xdotool({"mousemove", "--window", QString::number(output),
                 QString::number(origin.x() + at.x()), QString::number(origin.y() + at.y())});
        QThread::msleep(200);
    }

    // A lost click shows in the protocol log: whether the pointer's events came, and where.
    void TearDown() override {
        if (!HasFailure()) {
            return;
        }
        static const QRegularExpression input(QStringLiteral(
            R"(wl_pointer@\d+\.(enter|leave|button)|wl_keyboard@\d+\.(enter|leave|key)\(|)"
            R"(xdg_toplevel@\d+\.(configure|set_maximized|unset_maximized|close))"));
        QStringList lines;
        for (const QString& line : log().split(u'\n')) {
            if (input.match(line).hasMatch()) {
                lines << line;
            }
        }
        std::printf("the program's input and window states, last 40 (of %lld):\n%s\n",
                    static_cast<long long>(lines.size()),
                    lines.mid(std::max<qsizetype>(0, lines.size() - 40))
                        .join(u'\n')
                        .toLocal8Bit()
                        .constData());
    }

    QString logPath() const { return program.folder() + QStringLiteral("/wayland.log"); }
    QString log() const {
        QFile f(logPath());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // The xdg_toplevel the program titled so, as the log names it ("xdg_toplevel@28").
    QString toplevelTitled(const QString& title) const {
        const QRegularExpression re(QStringLiteral("(xdg_toplevel@\\d+)\\.set_title\\(\"") +
                                    QRegularExpression::escape(title) + QStringLiteral("\"\\)"));
        return re.match(log()).captured(1);
    }

    QImage grab() const {
        return QGuiApplication::primaryScreen()->grabWindow(output).toImage().convertToFormat(
            QImage::Format_RGB32);
    }
    QRect mainFrame() const { return QRect(origin, Client).marginsAdded(Decoration); }
};

// Clearly different: the compositor's background shifts a little between frames.
bool Differs(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b))}) > 48;
}

// The share of the pixels that differ between the two pictures.
double Changed(const QImage& a, const QImage& b, const QList<QPoint>& where) {
    if (where.isEmpty()) {
        return 0;
    }
    qsizetype n = 0;
    for (const QPoint& p : where) {
        n += Differs(a.pixel(p), b.pixel(p)) ? 1 : 0;
    }
    return double(n) / double(where.size());
}

TEST_F(Wayland, TheBoxStaysAboveTheClickedMainWindowAndClosesWithReturn) {
    launch();
    ASSERT_FALSE(HasFatalFailure());
    const QString mainToplevel = toplevelTitled(QStringLiteral(" Krimpo Version 1.0"));
    EXPECT_FALSE(mainToplevel.isEmpty()) << "the main window's title";

    ASSERT_TRUE(program.startGame(200));
    const QImage before = grab();
    program.clickStart(); // "&Raten" on untouched dials: the duplicate-digit box
    QString box;
    ASSERT_TRUE(WaitFor(
        [&] {
            box = toplevelTitled(QStringLiteral("Information"));
            return !box.isEmpty();
        },
        4000))
        << "no box titled exactly Information";
    EXPECT_TRUE(log().contains(box + QStringLiteral(".set_parent(") + mainToplevel + u')'))
        << "the box is not the main window's child";
    QThread::msleep(500);
    const QImage open = grab();

    // Where the box shows beside the main window (the compositor placed it).
    QList<QPoint> boxArea;
    const QRect frame = mainFrame().adjusted(-2, -2, 2, 2);
    for (int y = 0; y < open.height(); ++y) {
        for (int x = 0; x < open.width(); ++x) {
            if (!frame.contains(x, y) && Differs(open.pixel(x, y), before.pixel(x, y))) {
                boxArea << QPoint(x, y);
            }
        }
    }
    ASSERT_GT(boxArea.size(), 5000) << "the box is not to be seen";

    program.clickAt(controls::Hostess);
    QThread::msleep(500);
    EXPECT_GT(Changed(grab(), before, boxArea), 0.9) << "the box went away or under";

    Xdotool({"key", "Return"});
    EXPECT_TRUE(WaitFor([&] { return Changed(grab(), before, boxArea) < 0.05; }, 3000))
        << "Return did not close the box";
    program.clickDial(0);
    EXPECT_TRUE(
        program.waitForState([](const game::GameState& s) { return s.DialDigit1 == 1; }, 3000));
}

TEST_F(Wayland, AWholeGameUnmaximisedEndsWithCodeZero) {
    launch();
    ASSERT_FALSE(HasFatalFailure());
    // The maximise button Qt draws in its decorations is turned back. The pointer rests on it
    // first: a click that comes with the pointer's entry can go amiss on a loaded machine.
    const QPoint maximise(Client.width() + Decoration.right() - 40, -Decoration.top() / 2);
    for (int attempt = 0; attempt < 3 && !log().contains(QLatin1String(".set_maximized()"));
         ++attempt) {
        Xdotool({"mousemove", "--window", QString::number(output),
                 QString::number(origin.x() + maximise.x()),
                 QString::number(origin.y() + maximise.y())});
        QThread::msleep(200);
        program.clickAt(maximise);
        WaitFor([&] { return log().contains(QLatin1String(".set_maximized()")); }, 1000);
    }
    ASSERT_TRUE(log().contains(QLatin1String(".set_maximized()")))
        << "the clicks missed the maximise button";
    // Turned back, the window shows where it was, at its size, without anything else making it
    // repaint: mutter kept it in the output's corner till the pointer crossed a button where
    // the program's normal-sized frame came just before the configure that ended the maximising.
    ASSERT_TRUE(WaitFor([&] { return log().contains(QLatin1String(".unset_maximized()")); }, 2000))
        << "the maximising was not turned back";
    QThread::msleep(800); // mutter's own animation
    std::optional<QRect> yellow;
    EXPECT_TRUE(WaitFor(
        [&] {
            yellow = YellowBounds(grab());
            return yellow && *yellow == QRect(origin, Client - QSize(0, 19));
        },
        1500))
        << "the window is at "
        << (yellow ? testing::PrintToString(*yellow) : std::string("no place")) << ", not back at "
        << testing::PrintToString(QRect(origin, Client - QSize(0, 19)));
    ASSERT_TRUE(yellow);
    origin = yellow->topLeft();
    program.showsIn(output, origin);

    // From the title bar into the window: the first click rests there first too.
    restPointerAt(controls::ButtonPress(controls::StartButton));
    ASSERT_TRUE(program.startGame(0));
    ASSERT_TRUE(program.setDialsToTheSecret());
    program.clickStart();
    ASSERT_TRUE(program.waitForState(
        [](const game::GameState& g) {
            return g.AttemptNo == 2 && g.GuessNumber == g.SecretNumber;
        },
        3000))
        << "the guess was not scored";
    QThread::msleep(5600); // the win's pause, then the new-game prompt
    program.clickExit();
    ASSERT_TRUE(program.process().waitForFinished(8000)) << "the exit button did not end it";
    EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
    const QString err = log();
    EXPECT_EQ(program.process().exitCode(), 0)
        << err.mid(err.indexOf(QLatin1String("==ERROR"))).left(3000).toStdString();
}

// The compositor's close (its Alt+F4, xdg_toplevel.close) while each kind of pause runs: the
// running handler finishes, then the program ends with code 0. Each try closes at a random
// moment of its pause.
class WaylandClose : public Wayland,
                     public ::testing::WithParamInterface<real_program::PauseKind> {};

TEST_P(WaylandClose, EndsWithCodeZeroOnceTheHandlerHasFinished) {
    const real_program::PauseKind kind = GetParam();
    launch();
    ASSERT_FALSE(HasFatalFailure());
    const QString toplevel = toplevelTitled(QStringLiteral(" Krimpo Version 1.0"));
    ASSERT_FALSE(toplevel.isEmpty());
    // Every lead-up starts with Starten, whose click was lost in two of six machines' runs.
    restPointerAt(controls::ButtonPress(controls::StartButton));
    ASSERT_EQ(real_program::LeadUpTo(program, kind.pause), "");
    if (kind.pause == real_program::Pause::Idle) {
        // The compositor closes the window that has its focus, which a click gives.
        program.clickAt(controls::Hostess);
        QThread::msleep(300);
    }
    if (const auto at = real_program::PressPoint(kind.pause)) {
        restPointerAt(*at);
    }
    const int endAt = real_program::SomeMomentBetween(kind.from, kind.to);
    SCOPED_TRACE(testing::Message() << "closed " << endAt << " ms after the press");
    QElapsedTimer clock;
    clock.start();
    real_program::Press(program, kind.pause);
    QThread::msleep(static_cast<unsigned long>(std::max<qint64>(0, endAt - clock.elapsed())));
    ASSERT_NE(real_program::PressTaken(program, kind.pause), false) << "the press was lost";
    // The key reaches the compositor's output window, which has the pointer.
    Xdotool({"key", "alt+F4"});
    real_program::ExpectEndOnceTheHandlerHasFinished(program, clock, kind.handlerEnds);
    const QString err = log();
    EXPECT_TRUE(err.contains(toplevel + QStringLiteral(".close()")))
        << "the compositor sent no close";
    if (HasFailure()) {
        std::printf("the program's log, from the close on:\n%s\n",
                    err.mid(err.indexOf(toplevel + QStringLiteral(".close()")) - 2000)
                        .left(6000)
                        .toLocal8Bit()
                        .constData());
    }
    for (const char* report : {"AddressSanitizer", "LeakSanitizer", "runtime error"}) {
        EXPECT_FALSE(err.contains(QLatin1String(report)))
            << err.mid(err.indexOf(QLatin1String(report)) - 200).left(3000).toStdString();
    }
}

// Every kind but the storm, whose hundred clicks into the compositor's window would only test
// the compositor.
std::vector<real_program::PauseKind> ClosablePauses() {
    std::vector<real_program::PauseKind> kinds;
    for (const auto& kind : real_program::PauseKinds) {
        if (kind.pause != real_program::Pause::DeepStorm) {
            kinds.push_back(kind);
        }
    }
    return kinds;
}

INSTANTIATE_TEST_SUITE_P(EveryPause, WaylandClose, testing::ValuesIn(ClosablePauses()),
                         [](const testing::TestParamInfo<real_program::PauseKind>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
