// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The status panel: placement in the window, look, and the equal-text no-op.
#include "platform/status_panel.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QSizeGrip>
#include <QTest>

using platform::StatusPanel;

namespace {

const QColor Yellow(255, 255, 0);

// A yellow main window with the panel as its status bar, sized like the game's client area.
struct Scene {
    QMainWindow window;
    StatusPanel* panel;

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
    bool eventFilter(QObject*, QEvent* event) override {
        paints += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

// Left and right edge of the dark (text) pixels inside the frame.
std::pair<int, int> TextExtent(const QImage& image) {
    int left = image.width();
    int right = -1;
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

class StatusPanelTest : public QObject {
    Q_OBJECT

  private slots:
    void spansTheBottomOfTheWindow();
    void hasNoSizeGrip();
    void loweredPanelInButtonFace();
    void showsOneLineOfPlainTextFromTheLeft();
    void equalTextChangesNothing();
};

void StatusPanelTest::spansTheBottomOfTheWindow() {
    Scene scene;
    scene.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&scene.window));
    QCOMPARE(scene.panel->geometry(), QRect(0, 254, 435, 19));
    auto* face = scene.panel->findChild<QLabel*>();
    QVERIFY(face);
    QCOMPARE(face->geometry(), scene.panel->rect());

    scene.window.resize(500, 320);
    QTRY_COMPARE(scene.panel->geometry(), QRect(0, 301, 500, 19));
    QCOMPARE(face->geometry(), scene.panel->rect());
}

void StatusPanelTest::hasNoSizeGrip() {
    Scene scene;
    scene.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&scene.window));
    QVERIFY(!scene.panel->isSizeGripEnabled());
    QVERIFY(!scene.panel->findChild<QSizeGrip*>());
}

void StatusPanelTest::loweredPanelInButtonFace() {
    Scene scene;
    scene.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&scene.window));
    const QImage shot = scene.panel->grab().toImage();
    const QPalette app = QApplication::palette();
    QCOMPARE(shot.pixel(300, 9), app.color(QPalette::Button).rgb());
    QVERIFY(shot.pixel(300, 9) != Yellow.rgb());
    // Sunken: shadow along the top and left, light along the bottom and right.
    QCOMPARE(shot.pixel(0, 9), app.color(QPalette::Dark).rgb());
    QCOMPARE(shot.pixel(300, 0), app.color(QPalette::Dark).rgb());
    QCOMPARE(shot.pixel(434, 9), app.color(QPalette::Light).rgb());
    QCOMPARE(shot.pixel(300, 18), app.color(QPalette::Light).rgb());
}

void StatusPanelTest::showsOneLineOfPlainTextFromTheLeft() {
    Scene scene;
    scene.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&scene.window));
    const QString markup = QStringLiteral("<b>Fermi</b> Pico");
    scene.panel->setText(markup);
    QCOMPARE(scene.panel->text(), markup);

    const auto [left, right] = TextExtent(scene.panel->grab().toImage());
    QVERIFY2(left >= 1 && left <= 6, qPrintable(QString::number(left)));
    // The tags are shown, not obeyed.
    const int width = scene.panel->fontMetrics().horizontalAdvance(markup);
    QVERIFY2(qAbs(right - left + 1 - width) <= 3,
             qPrintable(QString("%1 %2").arg(right).arg(width)));

    scene.panel->setText(QString(300, u'W'));
    QCOMPARE(scene.panel->geometry(), QRect(0, 254, 435, 19));
}

void StatusPanelTest::equalTextChangesNothing() {
    Scene scene;
    scene.panel->setText("Versuch Nr. 1");
    scene.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&scene.window));
    PaintCounter counter;
    scene.panel->installEventFilter(&counter);
    for (QLabel* child : scene.panel->findChildren<QLabel*>()) {
        child->installEventFilter(&counter);
    }
    QTest::qWait(50);
    counter.paints = 0;

    scene.panel->setText(QStringLiteral("Versuch Nr. 1"));
    QTest::qWait(50);
    QCOMPARE(counter.paints, 0);

    scene.panel->setText(QStringLiteral("Versuch Nr. 2"));
    QTRY_VERIFY(counter.paints > 0);
    QCOMPARE(scene.panel->text(), QStringLiteral("Versuch Nr. 2"));
}

QTEST_MAIN(StatusPanelTest)
#include "status_panel_test.moc"
