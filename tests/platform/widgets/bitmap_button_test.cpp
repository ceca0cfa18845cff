// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The bitmap button: glyph and caption layout, the transparent colour, the access letter.
#include "platform/bitmap_button.h"

#include <QAccessible>
#include <QFile>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>

using platform::BitmapButton;

namespace {

const QColor Olive(128, 128, 0);
const QColor Marker(0, 0, 255);

// One 16 x 16 image per colour, side by side, on olive; each image's centre is its colour and
// its top-left pixel is the marker (blue).
QPixmap Glyph(const QList<QColor>& colours) {
    QImage image(16 * int(colours.size()), 16, QImage::Format_RGB32);
    image.fill(Olive);
    for (int i = 0; i < colours.size(); ++i) {
        for (int y = 4; y < 12; ++y) {
            for (int x = 4; x < 12; ++x) {
                image.setPixelColor(16 * i + x, y, colours[i]);
            }
        }
        image.setPixelColor(16 * i, 0, Marker);
    }
    return QPixmap::fromImage(image);
}

// A window holding the button, so that it paints and takes focus as on screen.
struct Scene {
    QWidget window;
    BitmapButton* button;

    Scene() : button(new BitmapButton(&window)) {
        window.resize(200, 60);
        button->setGeometry(10, 10, 75, 25);
    }
    QImage grab() const { return button->grab().toImage(); }
};

QRect DifferingPixels(const QImage& a, const QImage& b) {
    QRect bounds;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y)) {
                bounds |= QRect(x, y, 1, 1);
            }
        }
    }
    return bounds;
}

int CountPixels(const QImage& image, QColor colour) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            count += image.pixelColor(x, y) == colour ? 1 : 0;
        }
    }
    return count;
}

} // namespace

class BitmapButtonTest : public QObject {
    Q_OBJECT

  private slots:
    void registersNoShortcut();
    void accessKey_data();
    void accessKey();
    void accessibleNameHasNoAmpersand();

    void bottomLeftColourShowsTheFace();
    void glyphAtMarginWithSpacing();
    void centredBlockWithoutMargin();
    void accessLetterIsUnderlined();
    void disabledShowsSecondImage();
    void disabledWithOneImageIsGreyed();
    void defaultButtonLooksDifferent();
    void helpKind();

    void spacePressesFocusedButton();
    void enterIsLeftToTheWindow();
    void clickGivesFocus();
};

void BitmapButtonTest::registersNoShortcut() {
    Scene scene;
    QSignalSpy clicked(scene.button, &BitmapButton::clicked);
    scene.button->setText("&Starten");
    QCOMPARE(scene.button->text(), QStringLiteral("&Starten"));
    QVERIFY(scene.button->shortcut().isEmpty());
    // By property name, as a form sets it.
    QVERIFY(scene.button->setProperty("text", QStringLiteral("&Raten")));
    QCOMPARE(scene.button->text(), QStringLiteral("&Raten"));
    QVERIFY(scene.button->shortcut().isEmpty());

    scene.window.show();
    QVERIFY(QTest::qWaitForWindowActive(&scene.window));
    QTest::keyClick(&scene.window, Qt::Key_R, Qt::AltModifier);
    QTest::qWait(250); // a mnemonic shortcut clicks after a 100 ms animation
    QCOMPARE(clicked.count(), 0);
}

void BitmapButtonTest::accessKey_data() {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QChar>("key");
    QTest::newRow("start") << "&Starten" << QChar(u'S');
    QTest::newRow("help") << "&Hilfe" << QChar(u'H');
    QTest::newRow("exit") << "&Ende" << QChar(u'E');
    QTest::newRow("inside") << "Be&enden" << QChar(u'E');
    QTest::newRow("umlaut") << "&übel" << QChar(u'Ü');
    QTest::newRow("literal ampersand first") << "A&&B &x" << QChar(u'X');
    QTest::newRow("only literal") << "&&Co" << QChar();
    QTest::newRow("trailing") << "Ende&" << QChar();
    QTest::newRow("none") << "Ende" << QChar();
}

void BitmapButtonTest::accessKey() {
    QFETCH(QString, caption);
    QFETCH(QChar, key);
    BitmapButton button;
    button.setText(caption);
    QCOMPARE(button.accessKey(), key);
}

void BitmapButtonTest::accessibleNameHasNoAmpersand() {
    BitmapButton button;
    button.setText("&Starten");
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&button);
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Starten"));
    QCOMPARE(accessible->role(), QAccessible::Button);
}

void BitmapButtonTest::bottomLeftColourShowsTheFace() {
    Scene withGlyph;
    withGlyph.button->setGlyph(Glyph({Qt::red}));
    Scene face;
    const QRect glyph = withGlyph.button->contentLayout().glyph;
    QCOMPARE(glyph.size(), QSize(16, 16));

    const QImage shot = withGlyph.grab();
    const QImage bare = face.grab();
    QCOMPARE(CountPixels(shot, Olive), 0);
    QCOMPARE(shot.pixel(glyph.bottomLeft()), bare.pixel(glyph.bottomLeft()));
    QCOMPARE(shot.pixel(glyph.topRight()), bare.pixel(glyph.topRight()));
    QCOMPARE(shot.pixelColor(glyph.center()), QColor(Qt::red));
    QCOMPARE(shot.pixelColor(glyph.topLeft()), Marker);
}

void BitmapButtonTest::glyphAtMarginWithSpacing() {
    Scene scene;
    scene.button->setGlyph(Glyph({Qt::red}));
    scene.button->setText("&Starten");
    scene.button->setMargin(5);
    scene.button->setSpacing(5);

    const auto layout = scene.button->contentLayout();
    QCOMPARE(layout.glyph, QRect(5, 5, 16, 16)); // vertically centred in 25
    QCOMPARE(layout.caption.left(), 5 + 16 + 5);
    QVERIFY(qAbs(layout.caption.center().y() - layout.glyph.center().y()) <= 1);

    const QImage shot = scene.grab();
    QCOMPARE(shot.pixelColor(5, 5), Marker);
    QCOMPARE(shot.pixelColor(5 + 8, 5 + 8), QColor(Qt::red));
}

void BitmapButtonTest::centredBlockWithoutMargin() {
    Scene scene;
    scene.button->setGlyph(Glyph({Qt::red}));
    scene.button->setText("&Ende");
    QCOMPARE(scene.button->margin(), -1);
    QCOMPARE(scene.button->spacing(), 4);

    const auto layout = scene.button->contentLayout();
    QCOMPARE(layout.caption.left(), layout.glyph.right() + 1 + 4);
    const int leftGap = layout.glyph.left();
    const int rightGap = scene.button->width() - 1 - layout.caption.right();
    QVERIFY2(qAbs(leftGap - rightGap) <= 1,
             qPrintable(QString("%1 vs %2").arg(leftGap).arg(rightGap)));
    QVERIFY(leftGap > 5);

    const QImage shot = scene.grab();
    QCOMPARE(shot.pixelColor(layout.glyph.topLeft()), Marker);
}

void BitmapButtonTest::accessLetterIsUnderlined() {
    Scene marked;
    marked.button->setText("&Starten");
    Scene plain;
    plain.button->setText("Starten");
    const QRect caption = marked.button->contentLayout().caption;
    QCOMPARE(plain.button->contentLayout().caption, caption);

    // The only difference is a line under the S, below the baseline.
    const QRect diff = DifferingPixels(marked.grab(), plain.grab());
    QVERIFY(!diff.isEmpty());
    const QFontMetrics metrics = marked.button->fontMetrics();
    QVERIFY(diff.top() >= caption.top() + metrics.ascent() - 1);
    QVERIFY(diff.bottom() <= caption.bottom());
    QVERIFY(diff.left() >= caption.left() - 1);
    QVERIFY(diff.right() <= caption.left() + metrics.horizontalAdvance(u'S'));
}

void BitmapButtonTest::disabledShowsSecondImage() {
    Scene scene;
    scene.button->setGlyph(Glyph({Qt::red, Qt::green}));
    scene.button->setNumGlyphs(2);
    const QRect glyph = scene.button->contentLayout().glyph;
    QCOMPARE(glyph.size(), QSize(16, 16));
    QCOMPARE(scene.grab().pixelColor(glyph.center()), QColor(Qt::red));
    scene.button->setEnabled(false);
    QCOMPARE(scene.grab().pixelColor(glyph.center()), QColor(Qt::green));
}

void BitmapButtonTest::disabledWithOneImageIsGreyed() {
    Scene scene;
    scene.button->setGlyph(Glyph({Qt::red}));
    scene.button->setEnabled(false);
    const QColor centre = scene.grab().pixelColor(scene.button->contentLayout().glyph.center());
    QVERIFY2(centre.saturation() < 40, qPrintable(centre.name()));
}

void BitmapButtonTest::defaultButtonLooksDifferent() {
    Scene normal;
    Scene preferred;
    preferred.button->setIsDefault(true);
    QVERIFY(preferred.button->isDefault());
    QVERIFY(normal.grab() != preferred.grab());
}

void BitmapButtonTest::helpKind() {
    BitmapButton button;
    button.setKind(BitmapButton::Help);
    QCOMPARE(button.kind(), BitmapButton::Help);
    QCOMPARE(button.text(), QStringLiteral("&Hilfe"));
    QCOMPARE(button.accessKey(), QChar(u'H'));
    QVERIFY(button.shortcut().isEmpty());
    QCOMPARE(button.numGlyphs(), 2);
    // The glyph comes from the program's resources, which this test does not link.
    const bool resource = QFile::exists(BitmapButton::HelpGlyphResource);
    QCOMPARE(button.glyph().isNull(), !resource);
    if (!resource) {
        QVERIFY(button.contentLayout().glyph.isEmpty());
        QVERIFY(!button.grab().isNull());
    }
}

void BitmapButtonTest::spacePressesFocusedButton() {
    Scene scene;
    scene.button->setText("&Starten");
    QSignalSpy clicked(scene.button, &BitmapButton::clicked);
    scene.window.show();
    QVERIFY(QTest::qWaitForWindowActive(&scene.window));
    scene.button->setFocus();
    QVERIFY(scene.button->hasFocus());
    QTest::keyClick(scene.button, Qt::Key_Space);
    QCOMPARE(clicked.count(), 1);
}

namespace {

class KeyRecorder : public QWidget {
  public:
    QList<int> keys;

  protected:
    void keyPressEvent(QKeyEvent* event) override { keys.append(event->key()); }
};

} // namespace

void BitmapButtonTest::enterIsLeftToTheWindow() {
    KeyRecorder window;
    window.resize(200, 60);
    auto* button = new BitmapButton(&window);
    button->setGeometry(10, 10, 75, 25);
    button->setIsDefault(true);
    QSignalSpy clicked(button, &BitmapButton::clicked);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Return);
    QTest::keyClick(button, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(clicked.count(), 0);
    QCOMPARE(window.keys, (QList<int>{Qt::Key_Return, Qt::Key_Enter}));
}

void BitmapButtonTest::clickGivesFocus() {
    Scene scene;
    auto* other = new BitmapButton(&scene.window);
    other->setGeometry(100, 10, 75, 25);
    scene.window.show();
    QVERIFY(QTest::qWaitForWindowActive(&scene.window));
    scene.button->setFocus();
    QCOMPARE(other->focusPolicy(), Qt::StrongFocus);
    QTest::mouseClick(other, Qt::LeftButton);
    QVERIFY(other->hasFocus());
}

QTEST_MAIN(BitmapButtonTest)
#include "bitmap_button_test.moc"
