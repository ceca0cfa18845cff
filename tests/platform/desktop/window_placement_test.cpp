// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Where the windows go: a frame centred on an area, the help beside the game, and a window
// kept where it was placed while the window manager settles it.
#include "platform/desktop/help_placement.h"
#include "platform/desktop/window_placement.h"
#include "support/qt_print.h"
#include "support/rows.h"

#include <QCoreApplication>
#include <QEvent>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <QWindowStateChangeEvent>

#include <gtest/gtest.h>

#include <string_view>

using platform::CentredClientOrigin;
using platform::HelpFrame;

namespace {

using rows::PrintTo;

// Counts the paint events a widget gets.
class PaintCounter : public QObject {
  public:
    PaintCounter(QWidget& widget, int& paints) : paints_(paints) {
        widget.installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints_;
        }
        return false;
    }

  private:
    int& paints_;
};

struct Centring {
    const char* name;
    QRect area;
    QSize client;
    QMargins frame;
    QPoint origin;
};

class CentresTheOuterFrame : public testing::TestWithParam<Centring> {};

TEST_P(CentresTheOuterFrame, OnTheArea) {
    const auto& [name, area, client, frame, origin] = GetParam();
    const QPoint got = CentredClientOrigin(area, client, frame);
    ASSERT_EQ(got, origin);
    const QRect outer = QRect(got, client).marginsAdded(frame);
    ASSERT_TRUE(std::abs((outer.left() - area.left()) - (area.right() - outer.right())) <= 1);
    ASSERT_TRUE(std::abs((outer.top() - area.top()) - (area.bottom() - outer.bottom())) <= 1);
}

INSTANTIATE_TEST_SUITE_P(Frames, CentresTheOuterFrame,
                         testing::Values(
                             // openbox's frame: 1 px sides, a 20 px title bar, a 5 px handle.
                             Centring{"Openbox", QRect(0, 0, 1024, 768), QSize(435, 273),
                                      QMargins(1, 20, 1, 5), QPoint(294, 255)},
                             // mutter's: the title bar only.
                             Centring{"Mutter", QRect(0, 0, 1024, 768), QSize(435, 273),
                                      QMargins(0, 37, 0, 0), QPoint(294, 266)},
                             Centring{"NoFrame", QRect(0, 0, 1024, 768), QSize(435, 273),
                                      QMargins(), QPoint(294, 247)},
                             // A work area below a top panel.
                             Centring{"BelowAPanel", QRect(0, 32, 1920, 1048), QSize(250, 100),
                                      QMargins(1, 20, 1, 1), QPoint(835, 515)}),
                         rows::Name<Centring>);

// The help beside the game. The game's frame is openbox's around the 435 x 273 client area
// (1 px sides, a 20 px title bar, a 5 px handle); its controls, the dials and the buttons, lie
// at client 136..416 x 88..240.
constexpr QSize GameFrame(437, 298);
constexpr QSize HelpPreferred(482, 425);
constexpr QSize HelpSmallest(242, 225);

QRect GameAt(int x, int y) {
    return QRect(QPoint(x, y), GameFrame);
}

QRect ControlsOf(const QRect& game) {
    return QRect(game.topLeft() + QPoint(1 + 136, 20 + 88), QSize(281, 153));
}

struct Help {
    const char* name;
    QRect area;
    QRect game;
    QRect expected;
    // What the frame leaves free: "game" (all of it), "controls" (the dials and buttons).
    const char* free;
};

class PlacesTheHelp : public testing::TestWithParam<Help> {};

TEST_P(PlacesTheHelp, BesideTheGameOrItsControls) {
    const auto& [name, area, game, expected, free] = GetParam();
    const QRect controls = ControlsOf(game);
    const QRect frame = HelpFrame(area, game, controls, HelpPreferred, HelpSmallest);
    EXPECT_EQ(frame, expected);
    EXPECT_TRUE(area.contains(frame));
    EXPECT_FALSE(frame.intersects(controls));
    if (std::string_view(free) == "game") {
        EXPECT_FALSE(frame.intersects(game));
    } else {
        EXPECT_TRUE(frame.intersects(game)) << "room beside the game was missed";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Screens, PlacesTheHelp,
    testing::Values(
        // Centred on 1280 x 1024: right of the game, cut to the 422 px the screen has there.
        Help{"WideScreen", QRect(0, 0, 1280, 1024), GameAt(421, 363), QRect(858, 363, 422, 425),
             "game"},
        // Centred on 1024 x 768: still beside it, 294 px wide.
        Help{"SmallScreen", QRect(0, 0, 1024, 768), GameAt(293, 235), QRect(730, 235, 294, 425),
             "game"},
        // Room on the left only; the help's bottom kept on the screen.
        Help{"GameAtTheRight", QRect(0, 0, 1024, 768), GameAt(587, 400), QRect(105, 343, 482, 425),
             "game"},
        // A work area below a panel: the top follows the game's, not the screen's.
        Help{"BelowAPanel", QRect(0, 32, 1920, 1048), GameAt(741, 407), QRect(1178, 407, 482, 425),
             "game"},
        // Too narrow beside the game: below it, as high as the room there.
        Help{"PortraitScreen", QRect(0, 0, 600, 1024), GameAt(81, 363), QRect(81, 661, 482, 363),
             "game"},
        // No room around the game: beside the controls, over the hostess.
        Help{"TinyScreen", QRect(0, 0, 700, 330), GameAt(131, 16), QRect(0, 0, 268, 330),
             "controls"},
        // Not even beside the controls at the smallest size: the largest room there is.
        Help{"GameFillsTheScreen", QRect(0, 0, 437, 298), GameAt(0, 0), QRect(0, 0, 437, 108),
             "controls"}),
    rows::Name<Help>);

// A window manager that puts the window elsewhere after mapping it (KWin did, at random) is
// followed: the window goes back where it was placed.
TEST(PlaceFramed, PutsTheWindowBackAfterTheWindowManagerMovedIt) {
    QWidget window;
    window.resize(200, 100);
    const QRect area = window.screen()->availableGeometry();
    const QPoint origin = area.topLeft() + QPoint(50, 60);
    int asked = 0;
    platform::PlaceFramed(window, QMargins(), [&](const QMargins& frame) {
        ++asked;
        return QRect(origin + QPoint(frame.left(), frame.top()), window.size());
    });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QPoint placed = window.geometry().topLeft();
    ASSERT_EQ(placed, origin + QPoint(platform::FrameMargins(window).left(),
                                      platform::FrameMargins(window).top()));
    // As a window manager's own move arrives: a move event Qt did not ask for.
    window.windowHandle()->setPosition(area.center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.geometry().topLeft() == placed; }, 1000))
        << window.geometry().x() << "," << window.geometry().y();
    // Once settled, the window is the player's to move.
    QTest::qWait(1700);
    const int askedBefore = asked;
    window.windowHandle()->setPosition(area.center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.geometry().topLeft() != placed; }, 1000));
    QTest::qWait(100);
    EXPECT_NE(window.geometry().topLeft(), placed);
    EXPECT_EQ(asked, askedBefore);
}

// A size the program gives the window while the window manager settles it stays: the settling
// puts back only the place (once, its first check undid a resize). A size from the window system
// goes with the place: openbox's maximising can arrive before the state that says so.
TEST(PlaceFramed, KeepsTheProgramsSizeButNotTheWindowSystems) {
    QWidget window;
    window.resize(200, 100);
    const QRect area = window.screen()->availableGeometry();
    const QPoint origin = area.topLeft() + QPoint(50, 60);
    platform::PlaceFramed(window, QMargins(), [&](const QMargins& frame) {
        return QRect(origin + QPoint(frame.left(), frame.top()), QSize(200, 100));
    });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QPoint placed = window.geometry().topLeft();

    window.windowHandle()->resize(area.size() - QSize(10, 20)); // as a maximising
    QTest::qWait(300);                                          // past a few of the checks
    EXPECT_EQ(window.geometry(), QRect(placed, QSize(200, 100)));

    window.resize(320, 180);
    window.windowHandle()->setPosition(area.center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.geometry().topLeft() == placed; }, 1000));
    QTest::qWait(300); // past a few of the settling's checks
    EXPECT_EQ(window.geometry(), QRect(placed, QSize(320, 180)));
}

// Turned back, the window is painted anew once the window system says the maximising has
// ended: on Wayland the normal state applies only with a frame after that, and Qt may have
// sent its normal-sized frame just before (mutter then kept the window in the output's corner
// until the pointer crossed a button). Painted whole: the game's window is covered by opaque
// children, which the window's own repaint leaves out, and so sends no frame.
TEST(KeepUnmaximised, PaintsTheWindowAgainOnceTheWindowSystemHasEndedTheMaximising) {
    QWidget window;
    window.resize(200, 100);
    QWidget cover(&window);
    cover.setAutoFillBackground(true);
    cover.setGeometry(0, 0, 4000, 4000); // whatever size the window is given
    platform::KeepUnmaximised(window);
    int paints = 0;
    PaintCounter counter(cover, paints);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    window.setWindowState(Qt::WindowMaximized); // as the decorations' button does
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.isMaximized(); }, 2000));
    QTest::qWait(200); // the turning back's own repaints
    paints = 0;
    // The report that comes with the configure ending the maximising: the state it had was
    // already taken back, the size is the same.
    QWindowStateChangeEvent ended(Qt::WindowMaximized);
    QCoreApplication::sendEvent(window.windowHandle(), &ended);
    EXPECT_TRUE(QTest::qWaitFor([&] { return paints > 0; }, 1000));
    EXPECT_FALSE(window.isMaximized());
}

} // namespace
