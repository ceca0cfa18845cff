// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The real program under a real X11 window manager (openbox or mutter, see run_with_wm.sh),
// read from outside through the properties the window manager reads: titles, the icon text,
// the boxes' owner, modality and stacking, where the frames sit, maximising, and a
// termination signal while a box is open.
#include "support/qt_print.h"
#include "support/real_program.h"
#include "support/wait_for.h"
#include "support/window_close.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRect>
#include <QRegularExpression>
#include <QSize>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <csignal>

namespace {

using desktop::WaitFor;
using real_program::Program;
using real_program::Run;
using real_program::Xdotool;

QString Id(unsigned long window) {
    return QString::number(window);
}

// The value of a window property as xprop prints it, quotes removed; empty when unset.
QString Property(unsigned long window, const char* name) {
    const QString line =
        Run(QStringLiteral("xprop"), {"-id", Id(window), QString::fromLatin1(name)});
    const qsizetype at = line.indexOf(QLatin1String(" = "));
    if (at < 0) {
        const qsizetype hash = line.indexOf(u'#');
        return hash < 0 ? QString() : line.mid(hash + 1).trimmed();
    }
    QString value = line.mid(at + 3).trimmed();
    if (value.startsWith(u'"') && value.endsWith(u'"')) {
        value = value.mid(1, value.size() - 2);
    }
    return value;
}

unsigned long WindowFrom(const QString& hex) {
    return hex.trimmed().toULong(nullptr, 16);
}

QList<unsigned long> Stacking() {
    QList<unsigned long> windows;
    const QString ids = Run(QStringLiteral("xprop"), {"-root", "_NET_CLIENT_LIST_STACKING"});
    for (const auto& m : QRegularExpression(QStringLiteral("0x[0-9a-f]+")).globalMatch(ids)) {
        windows << WindowFrom(m.captured());
    }
    return windows;
}

// The client area on the screen, as the X server has it.
QRect ClientGeometry(unsigned long window) {
    const QString info = Run(QStringLiteral("xwininfo"), {"-id", Id(window)});
    auto field = [&](const char* name) {
        const QRegularExpression re(QString::fromLatin1(name) + QStringLiteral(":\\s+(-?\\d+)"));
        return re.match(info).captured(1).toInt();
    };
    return QRect(field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"),
                 field("Height"));
}

// The outer window: the client area with the frame the window manager announced.
QRect FrameGeometry(unsigned long window) {
    const QStringList extents = Property(window, "_NET_FRAME_EXTENTS").split(u',');
    QRect client = ClientGeometry(window);
    if (extents.size() != 4) {
        return client;
    }
    return client.adjusted(-extents[0].toInt(), -extents[2].toInt(), extents[1].toInt(),
                           extents[3].toInt());
}

QRect Screen() {
    return ClientGeometry(WindowFrom(Run(QStringLiteral("xwininfo"), {"-root"})
                                         .section(QLatin1String("Window id: "), 1)
                                         .section(u' ', 0, 0)));
}

// Twice the centre, so that frames of odd sizes compare exactly.
QPoint Centre2(const QRect& r) {
    return QPoint(2 * r.x() + r.width(), 2 * r.y() + r.height());
}

// Asks the window manager to maximise the window, as its maximise button would.
void RequestMaximise(unsigned long window) {
    using real_program::Atom;
    xcb_connection_t* c = real_program::X11Connection();
    ASSERT_NE(c, nullptr) << "not on X11";
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    // Add both states, asked by an application (1).
    real_program::SendClientMessage(
        window, "_NET_WM_STATE",
        {1, Atom("_NET_WM_STATE_MAXIMIZED_VERT"), Atom("_NET_WM_STATE_MAXIMIZED_HORZ"), 1}, root,
        XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
}

// The title of topic 1 of the help file the help button opens.
QString HelpTopicTitle(const QString& folder) {
    QFile file(folder + QStringLiteral("/game.HLP"));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QRegularExpression header(QStringLiteral("^=== 1 (.*)$"),
                                    QRegularExpression::MultilineOption);
    return header.match(QString::fromUtf8(file.readAll())).captured(1).trimmed();
}

class Desktop : public ::testing::Test {
  protected:
    Program program{QStringLiteral(KRIMPO_PROGRAM), QStringLiteral(KRIMPO_DATA_DIR)};
    unsigned long main = 0;
    const std::string wm = qEnvironmentVariable("KRIMPO_WM").toStdString();

    void launch() {
        program.process().setProcessChannelMode(QProcess::ForwardedErrorChannel);
        ASSERT_TRUE(program.start());
        main = program.waitForWindow();
        ASSERT_NE(main, 0u) << "no window";
        // Framed, centred and exposed, so the first click is not lost.
        ASSERT_TRUE(WaitFor([&] { return !Property(main, "_NET_FRAME_EXTENTS").isEmpty(); }, 5000));
        QThread::msleep(300);
    }

    // A visible window of the program titled exactly so, other than the main window.
    unsigned long findWindow(const QString& title, int timeoutMs = 4000) {
        unsigned long found = 0;
        WaitFor(
            [&] {
                const QString ids =
                    Xdotool({"search", "--all", "--onlyvisible", "--pid",
                             QString::number(program.process().processId()), "--name",
                             QStringLiteral("^") + QRegularExpression::escape(title) + u'$'});
                for (const QString& id : ids.split(u'\n', Qt::SkipEmptyParts)) {
                    if (id.toULong() != main && id.toULong() != 0) {
                        found = id.toULong();
                    }
                }
                return found != 0;
            },
            timeoutMs);
        return found;
    }

    // Starts a game and presses "&Raten" on the untouched dials: the duplicate-digit box.
    unsigned long openDuplicateBox() {
        EXPECT_TRUE(program.startGame());
        program.clickStart();
        return findWindow(QStringLiteral("Information"));
    }

    void expectCentredOnScreen(const QRect& frame, const char* what) {
        const QPoint off = Centre2(frame) - Centre2(Screen());
        EXPECT_LE(std::abs(off.x()), 1) << what << " frame " << frame.x() << "," << frame.y();
        EXPECT_LE(std::abs(off.y()), 1) << what << " frame " << frame.x() << "," << frame.y();
    }
};

TEST_F(Desktop, TheMainWindowIsTitledCentredByItsFrameAndStaysUnmaximised) {
    launch();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(Property(main, "_NET_WM_NAME"), " Krimpo Version 1.0");
    EXPECT_EQ(Property(main, "WM_NAME"), " Krimpo Version 1.0");
    EXPECT_EQ(Property(main, "_NET_WM_ICON_NAME"), "Krimpo Version 1.0");
    // Placed again once framed.
    WaitFor(
        [&] {
            const QPoint off = Centre2(FrameGeometry(main)) - Centre2(Screen());
            return std::abs(off.x()) <= 1 && std::abs(off.y()) <= 1;
        },
        2000);
    expectCentredOnScreen(FrameGeometry(main), "main window");

    const QString allowed = Property(main, "_NET_WM_ALLOWED_ACTIONS");
    std::cout << "[" << wm << "] allowed actions: " << allowed.toStdString() << std::endl;
    const QSize size = ClientGeometry(main).size();
    EXPECT_EQ(size, controls::Client);
    RequestMaximise(main);
    QThread::msleep(800);
    EXPECT_EQ(ClientGeometry(main).size(), size);
    EXPECT_FALSE(Property(main, "_NET_WM_STATE").contains(QLatin1String("MAXIMIZED")))
        << Property(main, "_NET_WM_STATE").toStdString();
}

TEST_F(Desktop, TheBoxStaysAboveTheClickedMainWindowAndClosesWithReturn) {
    launch();
    ASSERT_FALSE(HasFatalFailure());
    const unsigned long box = openDuplicateBox();
    ASSERT_NE(box, 0u) << "no box titled Information";
    EXPECT_EQ(Property(box, "_NET_WM_NAME"), "Information");
    EXPECT_EQ(Property(box, "WM_NAME"), "Information");
    EXPECT_EQ(WindowFrom(Property(box, "WM_TRANSIENT_FOR")), main);
    EXPECT_TRUE(Property(box, "_NET_WM_STATE").contains(QLatin1String("_NET_WM_STATE_MODAL")));
    ASSERT_TRUE(WaitFor([&] { return !Property(box, "_NET_FRAME_EXTENTS").isEmpty(); }, 3000));
    QThread::msleep(200);
    expectCentredOnScreen(FrameGeometry(box), "box");

    program.clickAt(controls::Hostess); // beside the box
    QThread::msleep(400);
    const auto stack = Stacking();
    ASSERT_TRUE(stack.contains(box) && stack.contains(main));
    EXPECT_GT(stack.indexOf(box), stack.indexOf(main)) << "the main window came over the box";

    Xdotool({"key", "Return"});
    EXPECT_TRUE(WaitFor([&] { return !Stacking().contains(box); }, 3000)) << "Return left the box";
    // The main window takes input again.
    program.clickDial(0);
    EXPECT_TRUE(
        program.waitForState([](const game::GameState& s) { return s.DialDigit1 == 1; }, 3000));
}

TEST_F(Desktop, TheErrorBoxIsTitledWithTheApplicationTitleAndCentred) {
    QFile::remove(program.folder() + QStringLiteral("/x.bmp"));
    launch();
    ASSERT_FALSE(HasFatalFailure());
    program.clickStart();
    const unsigned long box = findWindow(QStringLiteral("Krimpo Version 1.0"), 5000);
    ASSERT_NE(box, 0u) << "no error box";
    EXPECT_EQ(Property(box, "_NET_WM_NAME"), "Krimpo Version 1.0");
    EXPECT_EQ(WindowFrom(Property(box, "WM_TRANSIENT_FOR")), main);
    ASSERT_TRUE(WaitFor([&] { return !Property(box, "_NET_FRAME_EXTENTS").isEmpty(); }, 3000));
    QThread::msleep(200);
    expectCentredOnScreen(FrameGeometry(box), "error box");
    Xdotool({"key", "Return"});
    EXPECT_TRUE(WaitFor([&] { return !Stacking().contains(box); }, 3000));
}

TEST_F(Desktop, TheHelpWindowBelongsToTheMainWindowAndOpensBesideIt) {
    launch();
    ASSERT_FALSE(HasFatalFailure());
    program.clickHelp();
    const QString title = QStringLiteral("Krimpo-Hilfe – ") + HelpTopicTitle(program.folder());
    unsigned long help = findWindow(title, 4000);
    ASSERT_NE(help, 0u) << "no window titled " << title.toStdString();
    EXPECT_EQ(Property(help, "_NET_WM_NAME"), title);
    EXPECT_EQ(WindowFrom(Property(help, "WM_TRANSIENT_FOR")), main);
    ASSERT_TRUE(WaitFor([&] { return !Property(help, "_NET_FRAME_EXTENTS").isEmpty(); }, 3000));
    QThread::msleep(200);
    const QRect frame = FrameGeometry(help);
    const QRect mainFrame = FrameGeometry(main);
    const QRect screen = Screen();
    EXPECT_EQ(frame.top(), mainFrame.top());
    EXPECT_TRUE(screen.contains(frame)) << frame.x() << "," << frame.y();
    // Right of the main window, cut to the room there: no part of the game is covered.
    EXPECT_EQ(frame.left(), mainFrame.right() + 1)
        << frame.x() << "," << frame.y() << " beside " << mainFrame.x() << "," << mainFrame.y();
    EXPECT_FALSE(frame.intersects(mainFrame));

    // Esc closes it, and maximising it is turned back, as for the main window.
    RequestMaximise(help);
    QThread::msleep(800);
    EXPECT_FALSE(Property(help, "_NET_WM_STATE").contains(QLatin1String("MAXIMIZED")))
        << Property(help, "_NET_WM_STATE").toStdString();
    Xdotool({"windowactivate", Id(help)});
    QThread::msleep(300);
    Xdotool({"key", "Escape"});
    EXPECT_TRUE(WaitFor([&] { return !Stacking().contains(help); }, 3000)) << "Esc left the help";
    program.clickHelp();
    help = findWindow(title, 4000);
    ASSERT_NE(help, 0u) << "the help did not open again";

    // Minimised with the game, not left behind on the screen: unmapped (openbox) or marked
    // hidden (mutter keeps minimised windows mapped).
    Xdotool({"windowminimize", Id(main)});
    EXPECT_TRUE(WaitFor(
        [&] {
            return real_program::Run(QStringLiteral("xwininfo"), {"-id", Id(help)})
                       .contains(QLatin1String("IsUnMapped")) ||
                   Property(help, "_NET_WM_STATE").contains(QLatin1String("_NET_WM_STATE_HIDDEN"));
        },
        3000))
        << "the help window stayed when the main window was minimised";
}

// Without a locale (a login that sets none) the legacy title, which xdotool matches, still
// reads as the title: the dash came out as Latin-1 mojibake there.
TEST_F(Desktop, TheHelpWindowsLegacyTitleIsRightWithoutALocale) {
    auto env = program.process().processEnvironment();
    env.remove(QStringLiteral("LANG"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    program.process().setProcessEnvironment(env);
    launch();
    ASSERT_FALSE(HasFatalFailure());
    program.clickHelp();
    const QString title = QStringLiteral("Krimpo-Hilfe – ") + HelpTopicTitle(program.folder());
    EXPECT_NE(findWindow(title, 4000), 0u) << "no window whose WM_NAME is " << title.toStdString();
}

// A session's end does not wait for a person: the box closes as if OK had been pressed.
class TerminationSignal : public Desktop, public ::testing::WithParamInterface<int> {};

TEST_P(TerminationSignal, WithTheBoxOpenEndsTheProgramWithCodeZero) {
    launch();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NE(openDuplicateBox(), 0u);
    QElapsedTimer clock;
    clock.start();
    ::kill(static_cast<pid_t>(program.process().processId()), GetParam());
    ASSERT_TRUE(program.process().waitForFinished(3000)) << "still waiting on the box";
    EXPECT_LT(clock.elapsed(), 1500);
    EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.process().exitCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(Each, TerminationSignal, testing::Values(SIGTERM, SIGHUP, SIGINT),
                         [](const testing::TestParamInfo<int>& info) {
                             return std::string(sigabbrev_np(info.param));
                         });

// A signal in the click pause before the box: the handler finishes without opening it.
TEST_F(Desktop, SigtermBeforeTheBoxOpensEndsAfterTheClickPause) {
    launch();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(program.startGame());
    QElapsedTimer clock;
    clock.start();
    program.clickStart();
    QThread::msleep(150);
    ::kill(static_cast<pid_t>(program.process().processId()), SIGTERM);
    ASSERT_TRUE(program.process().waitForFinished(3000)) << "still waiting on a box";
    EXPECT_GE(clock.elapsed(), 400) << "ended before the click pause was over";
    EXPECT_EQ(program.process().exitCode(), 0);
}

} // namespace
