// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Where the windows go: a frame centred on an area, and a window placed beside another.
#include "platform/desktop/window_placement.h"
#include "support/qt_print.h"
#include "support/rows.h"

#include <QScreen>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

using platform::CentredClientOrigin;
using platform::PlaceBeside;

namespace {

using rows::PrintTo;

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

struct Beside {
    const char* name;
    int anchorX;
    QString expected;
};

class PlacesBesideOnTheSideWithRoom : public testing::TestWithParam<Beside> {};

TEST_P(PlacesBesideOnTheSideWithRoom, OfTheAnchor) {
    const auto& [name, anchorX, expected] = GetParam();
    QWidget anchor;
    anchor.resize(300, 200);
    anchor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&anchor));
    const QRect area = anchor.screen()->availableGeometry();
    // -1: centred on a screen too narrow for both windows side by side.
    const int windowWidth = anchorX < 0 ? area.width() / 2 : 200;
    const int x = anchorX < 0 ? area.left() + (area.width() - 300) / 2
                              : std::min(area.left() + anchorX + 10, area.right() - 310);
    anchor.setGeometry(QRect(QPoint(x, area.top() + 40), anchor.size()));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return anchor.geometry().topLeft() == QPoint(x, area.top() + 40); }));
    ASSERT_EQ(anchor.geometry().topLeft(), QPoint(x, area.top() + 40));
    // The frames, as the window system has them (the offscreen platform draws a thin one).
    const QMargins frame = platform::FrameMargins(anchor);
    const QRect anchorFrame = anchor.geometry().marginsAdded(frame);

    QWidget window;
    window.resize(windowWidth, 150);
    PlaceBeside(window, anchor);
    const QRect placed = window.geometry().marginsAdded(frame);
    ASSERT_EQ(placed.top(), anchorFrame.top());
    ASSERT_TRUE(area.contains(placed));
    if (expected == "right") {
        ASSERT_EQ(placed.left(), anchorFrame.right() + 1);
    } else if (expected == "left") {
        ASSERT_EQ(placed.right(), anchorFrame.left() - 1);
    } else {
        ASSERT_EQ(placed.right(), area.right());
    }
}

INSTANTIATE_TEST_SUITE_P(Anchors, PlacesBesideOnTheSideWithRoom,
                         testing::Values(Beside{"RoomOnTheRight", 0, QStringLiteral("right")},
                                         Beside{"RoomOnTheLeft", 1000, QStringLiteral("left")},
                                         Beside{"RoomOnNeitherSide", -1,
                                                QStringLiteral("shifted")}),
                         rows::Name<Beside>);

} // namespace
