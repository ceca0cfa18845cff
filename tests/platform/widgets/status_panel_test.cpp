// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The status panel: placement in the window, look, and the equal-text no-op.
#include "platform/widgets/status_panel.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QSizeGrip>
#include <QTest>

#include <gtest/gtest.h>

using platform::StatusPanel;

namespace {

// A colour the panel should not have, so a pixel where the window shows through can be told from
// the panel's own face.
const QColor Yellow(255, 255, 0);

// A yellow main window with the panel as its status bar, sized like the game's client area.
struct Scene {
    QMainWindow window;
    StatusPanel* panel;

    // The panel starts without a parent; setStatusBar hands it to the window, which deletes it, so
    // the raw pointer is valid only as long as the scene.
    Scene() : panel(new StatusPanel) {
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, Yellow);
        window.setPalette(palette);
        window.setCentralWidget(new QWidget);
        window.setStatusBar(panel);
        window.resize(435, 273);
    }
};

class PaintCounter : public QObject {
  public:
    int paints = 0;

  protected:
    // Returning false passes the event on, so the watched widgets paint as usual while being
    // counted.
    bool eventFilter(QObject*, QEvent* event) override {
        paints += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

// Left and right edge of the dark (text) pixels inside the frame.
std::pair<int, int> TextExtent(const QImage& image) {
    // Start values that the first dark pixel replaces. With none found the result stays {width,
    // -1}, which fails the caller's range check on left.
    int left = image.width();
    int right = -1;
    // Two pixels are skipped on each side, or the frame's dark shadow could be taken for text.
    for (int y = 2; y < image.height() - 2; ++y) {
        for (int x = 2; x < image.width() - 2; ++x) {
            if (qGray(image.pixel(x, y)) < 100) {
                left = qMin(left, x);
                right = qMax(right, x);
            }
        }
    }
    return {left, right};
}

} // namespace

TEST(StatusPanel, SpansTheBottomOfTheWindow) {
    Scene scene;
    scene.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&scene.window));
    // 273 px of client height less the panel's 19 puts its top at 254; after the resize below it
    // is 320 - 19 = 301.
    ASSERT_EQ(scene.panel->geometry(), QRect(0, 254, 435, 19));
    auto* face = scene.panel->findChild<QLabel*>();
    ASSERT_TRUE(face);
    ASSERT_EQ(face->geometry(), scene.panel->rect());

    scene.window.resize(500, 320);
    ASSERT_TRUE(QTest::qWaitFor([&] { return scene.panel->geometry() == QRect(0, 301, 500, 19); }));
    ASSERT_EQ(scene.panel->geometry(), QRect(0, 301, 500, 19));
    ASSERT_EQ(face->geometry(), scene.panel->rect());
}

TEST(StatusPanel, HasNoSizeGrip) {
    Scene scene;
    scene.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&scene.window));
    ASSERT_FALSE(scene.panel->isSizeGripEnabled());
    ASSERT_FALSE(scene.panel->findChild<QSizeGrip*>());
}

TEST(StatusPanel, LoweredPanelInButtonFace) {
    Scene scene;
    scene.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&scene.window));
    const QImage shot = scene.panel->grab().toImage();
    const QPalette app = QApplication::palette();
    // No text is set, so this point at mid-height (row 9 of 0 to 18) shows the bare face.
    ASSERT_EQ(shot.pixel(300, 9), app.color(QPalette::Button).rgb());
    ASSERT_TRUE(shot.pixel(300, 9) != Yellow.rgb());
    // Sunken: shadow along the top and left, light along the bottom and right.
    ASSERT_EQ(shot.pixel(0, 9), app.color(QPalette::Dark).rgb());
    ASSERT_EQ(shot.pixel(300, 0), app.color(QPalette::Dark).rgb());
    ASSERT_EQ(shot.pixel(434, 9), app.color(QPalette::Light).rgb());
    ASSERT_EQ(shot.pixel(300, 18), app.color(QPalette::Light).rgb());
}

TEST(StatusPanel, ShowsOneLineOfPlainTextFromTheLeft) {
    Scene scene;
    scene.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&scene.window));
    const QString markup = QStringLiteral("<b>Fermi</b> Pico");
    scene.panel->setText(markup);
    ASSERT_EQ(scene.panel->text(), markup);

    const auto [left, right] = TextExtent(scene.panel->grab().toImage());
    ASSERT_TRUE(left >= 1 && left <= 6) << QString::number(left).toStdString();
    // The tags are shown, not obeyed.
    const int width = scene.panel->fontMetrics().horizontalAdvance(markup);
    // right - left + 1 counts both edge columns. The 3 px of slack allow for blank space around
    // the outer glyphs; with the tags obeyed, seven characters would be gone and the width would
    // fall far short.
    ASSERT_TRUE(qAbs(right - left + 1 - width) <= 3)
        << QString("%1 %2").arg(right).arg(width).toStdString();

    // Text far wider than the 435 px window must not make the panel grow.
    scene.panel->setText(QString(300, u'W'));
    ASSERT_EQ(scene.panel->geometry(), QRect(0, 254, 435, 19));
}

TEST(StatusPanel, EqualTextChangesNothing) {
    Scene scene;
    scene.panel->setText("Versuch Nr. 1");
    scene.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&scene.window));
    PaintCounter counter;
    scene.panel->installEventFilter(&counter);
    // A label gets paint events of its own, so a filter on the panel alone would miss its
    // repaints.
    for (QLabel* child : scene.panel->findChildren<QLabel*>()) {
        child->installEventFilter(&counter);
    }
    // Lets paints left over from showing the window arrive before the count starts.
    QTest::qWait(50);
    counter.paints = 0;

    scene.panel->setText(QStringLiteral("Versuch Nr. 1"));
    QTest::qWait(50);
    ASSERT_EQ(counter.paints, 0);

    scene.panel->setText(QStringLiteral("Versuch Nr. 2"));
    // The counterpart: a different text must be painted, which also proves that the counter can
    // see a repaint at all.
    ASSERT_TRUE(QTest::qWaitFor([&] { return counter.paints > 0; }));
    ASSERT_EQ(scene.panel->text(), QStringLiteral("Versuch Nr. 2"));
}
