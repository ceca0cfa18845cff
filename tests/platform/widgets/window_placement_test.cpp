// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Where the windows go: a frame centred on an area, and a window placed beside another.
#include "platform/window_placement.h"

#include <QScreen>
#include <QTest>
#include <QWidget>

using platform::CentredClientOrigin;
using platform::PlaceBeside;

class WindowPlacementTest : public QObject {
    Q_OBJECT

  private slots:
    void centresTheOuterFrame_data();
    void centresTheOuterFrame();
    void placesBesideOnTheSideWithRoom_data();
    void placesBesideOnTheSideWithRoom();
};

void WindowPlacementTest::centresTheOuterFrame_data() {
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QSize>("client");
    QTest::addColumn<QMargins>("frame");
    QTest::addColumn<QPoint>("origin");
    // openbox's frame: 1 px sides, a 20 px title bar, a 5 px handle.
    QTest::newRow("openbox") << QRect(0, 0, 1024, 768) << QSize(435, 273) << QMargins(1, 20, 1, 5)
                             << QPoint(294, 255);
    // mutter's: the title bar only.
    QTest::newRow("mutter") << QRect(0, 0, 1024, 768) << QSize(435, 273) << QMargins(0, 37, 0, 0)
                            << QPoint(294, 266);
    QTest::newRow("no frame") << QRect(0, 0, 1024, 768) << QSize(435, 273) << QMargins()
                              << QPoint(294, 247);
    // A work area below a top panel.
    QTest::newRow("below a panel")
        << QRect(0, 32, 1920, 1048) << QSize(250, 100) << QMargins(1, 20, 1, 1) << QPoint(835, 515);
}

void WindowPlacementTest::centresTheOuterFrame() {
    QFETCH(QRect, area);
    QFETCH(QSize, client);
    QFETCH(QMargins, frame);
    QFETCH(QPoint, origin);
    const QPoint got = CentredClientOrigin(area, client, frame);
    QCOMPARE(got, origin);
    const QRect outer = QRect(got, client).marginsAdded(frame);
    QVERIFY(std::abs((outer.left() - area.left()) - (area.right() - outer.right())) <= 1);
    QVERIFY(std::abs((outer.top() - area.top()) - (area.bottom() - outer.bottom())) <= 1);
}

void WindowPlacementTest::placesBesideOnTheSideWithRoom_data() {
    QTest::addColumn<int>("anchorX");
    QTest::addColumn<QString>("expected");
    QTest::newRow("room on the right") << 0 << "right";
    QTest::newRow("room on the left") << 1000 << "left";
    QTest::newRow("room on neither side") << -1 << "shifted";
}

void WindowPlacementTest::placesBesideOnTheSideWithRoom() {
    QFETCH(int, anchorX);
    QFETCH(QString, expected);
    QWidget anchor;
    anchor.resize(300, 200);
    anchor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&anchor));
    const QRect area = anchor.screen()->availableGeometry();
    // -1: centred on a screen too narrow for both windows side by side.
    const int windowWidth = anchorX < 0 ? area.width() / 2 : 200;
    const int x = anchorX < 0 ? area.left() + (area.width() - 300) / 2
                              : std::min(area.left() + anchorX + 10, area.right() - 310);
    anchor.setGeometry(QRect(QPoint(x, area.top() + 40), anchor.size()));
    QTRY_COMPARE(anchor.geometry().topLeft(), QPoint(x, area.top() + 40));
    // The frames, as the window system has them (the offscreen platform draws a thin one).
    const QMargins frame = platform::FrameMargins(anchor);
    const QRect anchorFrame = anchor.geometry().marginsAdded(frame);

    QWidget window;
    window.resize(windowWidth, 150);
    PlaceBeside(window, anchor);
    const QRect placed = window.geometry().marginsAdded(frame);
    QCOMPARE(placed.top(), anchorFrame.top());
    QVERIFY(area.contains(placed));
    if (expected == "right") {
        QCOMPARE(placed.left(), anchorFrame.right() + 1);
    } else if (expected == "left") {
        QCOMPARE(placed.right(), anchorFrame.left() - 1);
    } else {
        QCOMPARE(placed.right(), area.right());
    }
}

QTEST_MAIN(WindowPlacementTest)
#include "window_placement_test.moc"
