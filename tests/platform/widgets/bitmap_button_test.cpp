// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The bitmap button: glyph and caption layout, the transparent colour, the access letter.
#include "platform/widgets/bitmap_button.h"
#include "support/qt_print.h"
#include "support/rows.h"

#include <QAccessible>
#include <QFile>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using platform::BitmapButton;

namespace {

using rows::PrintTo;

// Background of the test glyphs. It fills each image's bottom-left pixel, whose colour the button
// must treat as transparent.
const QColor Olive(128, 128, 0);
// Marks one corner, so a glyph drawn shifted or cropped shows up as a wrong pixel at its top left.
const QColor Marker(0, 0, 255);

// One 16 x 16 image per colour, side by side, on olive; each image's centre is its colour and
// its top-left pixel is the marker (blue).
QPixmap Glyph(const QList<QColor>& colours) {
    QImage image(16 * int(colours.size()), 16, QImage::Format_RGB32);
    image.fill(Olive);
    for (int i = 0; i < colours.size(); ++i) {
        // The square covers 4 to 11 both ways, so QRect::center() of a 16 x 16 image, which rounds
        // to (7, 7), falls inside it.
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
    // Declared before button, because the constructor hands its address to the button as parent.
    // As the parent it also deletes the button, so nothing else may.
    QWidget window;
    BitmapButton* button;

    Scene() : button(new BitmapButton(&window)) {
        window.resize(200, 60);
        button->setGeometry(10, 10, 75, 25);
    }
    QImage grab() const { return button->grab().toImage(); }
};

// Smallest rectangle around all pixels that differ, and an empty one when the images match. It
// runs over the size of a and reads b at the same places, so b must be at least as large.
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

// Counts exact matches only; a pixel blended with its neighbour does not count.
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

// QAbstractButton turns an ampersand in its text into an Alt shortcut. Both ways of setting the
// caption must leave the shortcut empty, and a real Alt+R must not click.
TEST(BitmapButton, RegistersNoShortcut) {
    Scene scene;
    QSignalSpy clicked(scene.button, &BitmapButton::clicked);
    scene.button->setText("&Starten");
    ASSERT_EQ(scene.button->text(), QStringLiteral("&Starten"));
    ASSERT_TRUE(scene.button->shortcut().isEmpty());
    // By property name, as a form sets it.
    ASSERT_TRUE(scene.button->setProperty("text", QStringLiteral("&Raten")));
    ASSERT_EQ(scene.button->text(), QStringLiteral("&Raten"));
    ASSERT_TRUE(scene.button->shortcut().isEmpty());

    scene.window.show();
    // Shortcuts work only in an active window, so without this wait a count of zero would prove
    // nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&scene.window));
    QTest::keyClick(&scene.window, Qt::Key_R, Qt::AltModifier);
    QTest::qWait(250); // a mnemonic shortcut clicks after a 100 ms animation
    ASSERT_EQ(clicked.count(), 0);
}

namespace {

// One caption and the access letter expected from it; a null QChar stands for no letter.
struct AccessKey {
    const char* name;
    QString caption;
    QChar key;
};

class AccessKeyOf : public testing::TestWithParam<AccessKey> {};

// The letter comes back in upper case whatever the caption has: "Be&enden" gives E. A doubled
// ampersand is a literal one and is passed over, so "A&&B &x" gives X and "&&Co" gives none.
TEST_P(AccessKeyOf, Caption) {
    const auto& [name, caption, key] = GetParam();
    BitmapButton button;
    button.setText(caption);
    ASSERT_EQ(button.accessKey(), key);
}

INSTANTIATE_TEST_SUITE_P(
    Captions, AccessKeyOf,
    testing::Values(AccessKey{"Start", QStringLiteral("&Starten"), QChar(u'S')},
                    AccessKey{"Help", QStringLiteral("&Hilfe"), QChar(u'H')},
                    AccessKey{"Exit", QStringLiteral("&Ende"), QChar(u'E')},
                    AccessKey{"Inside", QStringLiteral("Be&enden"), QChar(u'E')},
                    AccessKey{"Umlaut", QStringLiteral("&übel"), QChar(u'Ü')},
                    AccessKey{"LiteralAmpersandFirst", QStringLiteral("A&&B &x"), QChar(u'X')},
                    AccessKey{"OnlyLiteral", QStringLiteral("&&Co"), QChar()},
                    AccessKey{"Trailing", QStringLiteral("Ende&"), QChar()},
                    AccessKey{"None", QStringLiteral("Ende"), QChar()}),
    rows::Name<AccessKey>);

} // namespace

// A screen reader should speak the caption, not its markup, and announce a button although the
// widget paints itself.
TEST(BitmapButton, AccessibleNameHasNoAmpersand) {
    BitmapButton button;
    button.setText("&Starten");
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&button);
    ASSERT_TRUE(accessible);
    ASSERT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Starten"));
    ASSERT_EQ(accessible->role(), QAccessible::Button);
}

TEST(BitmapButton, BottomLeftColourShowsTheFace) {
    Scene withGlyph;
    withGlyph.button->setGlyph(Glyph({Qt::red}));
    // A button without a glyph, otherwise the same, shows what the face looks like under the
    // transparent pixels.
    Scene face;
    const QRect glyph = withGlyph.button->contentLayout().glyph;
    ASSERT_EQ(glyph.size(), QSize(16, 16));

    const QImage shot = withGlyph.grab();
    const QImage bare = face.grab();
    // Counted over the whole button, so olive drawn outside the glyph's rectangle would be noticed
    // as well.
    ASSERT_EQ(CountPixels(shot, Olive), 0);
    // The bottom-left pixel gives the transparent colour; the top-right one shows that other
    // pixels of that colour vanish too.
    ASSERT_EQ(shot.pixel(glyph.bottomLeft()), bare.pixel(glyph.bottomLeft()));
    ASSERT_EQ(shot.pixel(glyph.topRight()), bare.pixel(glyph.topRight()));
    ASSERT_EQ(shot.pixelColor(glyph.center()), QColor(Qt::red));
    ASSERT_EQ(shot.pixelColor(glyph.topLeft()), Marker);
}

TEST(BitmapButton, GlyphAtMarginWithSpacing) {
    Scene scene;
    scene.button->setGlyph(Glyph({Qt::red}));
    scene.button->setText("&Starten");
    scene.button->setMargin(5);
    scene.button->setSpacing(5);

    const auto layout = scene.button->contentLayout();
    // The height leaves 25 - 16 = 9 free pixels, an odd number: 5 go above the glyph and 4 below.
    ASSERT_EQ(layout.glyph, QRect(5, 5, 16, 16)); // vertically centred in 25
    // Margin, glyph width and spacing add up to 26, the caption's first column.
    ASSERT_EQ(layout.caption.left(), 5 + 16 + 5);
    // Centres of rectangles with odd and even heights round differently, hence one pixel of
    // tolerance.
    ASSERT_TRUE(qAbs(layout.caption.center().y() - layout.glyph.center().y()) <= 1);

    const QImage shot = scene.grab();
    ASSERT_EQ(shot.pixelColor(5, 5), Marker);
    ASSERT_EQ(shot.pixelColor(5 + 8, 5 + 8), QColor(Qt::red));
}

TEST(BitmapButton, CentredBlockWithoutMargin) {
    Scene scene;
    scene.button->setGlyph(Glyph({Qt::red}));
    scene.button->setText("&Ende");
    // A margin of -1, the default, means no fixed margin: glyph, spacing and caption are centred
    // as one block.
    ASSERT_EQ(scene.button->margin(), -1);
    ASSERT_EQ(scene.button->spacing(), 4);

    const auto layout = scene.button->contentLayout();
    // QRect::right() is the last column inside the rectangle, so the + 1 steps to the first column
    // after it.
    ASSERT_EQ(layout.caption.left(), layout.glyph.right() + 1 + 4);
    const int leftGap = layout.glyph.left();
    // The last column is width - 1, here 74. The two gaps may differ by one pixel when the free
    // width is odd.
    const int rightGap = scene.button->width() - 1 - layout.caption.right();
    ASSERT_TRUE(qAbs(leftGap - rightGap) <= 1)
        << QString("%1 vs %2").arg(leftGap).arg(rightGap).toStdString();
    // Equal gaps alone could also come from a block that fills the button; this makes sure there
    // was room to centre.
    ASSERT_TRUE(leftGap > 5);

    const QImage shot = scene.grab();
    ASSERT_EQ(shot.pixelColor(layout.glyph.topLeft()), Marker);
}

TEST(BitmapButton, AccessLetterIsUnderlined) {
    Scene marked;
    marked.button->setText("&Starten");
    Scene plain;
    plain.button->setText("Starten");
    const QRect caption = marked.button->contentLayout().caption;
    // The ampersand must take no width. Were the captions placed differently, the pixel comparison
    // below would find shifted letters instead of the line.
    ASSERT_EQ(plain.button->contentLayout().caption, caption);

    // The only difference is a line under the S, below the baseline.
    const QRect diff = DifferingPixels(marked.grab(), plain.grab());
    ASSERT_FALSE(diff.isEmpty());
    const QFontMetrics metrics = marked.button->fontMetrics();
    // The caption's top plus the ascent is the baseline; one pixel is allowed for rounding.
    ASSERT_TRUE(diff.top() >= caption.top() + metrics.ascent() - 1);
    ASSERT_TRUE(diff.bottom() <= caption.bottom());
    ASSERT_TRUE(diff.left() >= caption.left() - 1);
    // The line may be no wider than the S itself, so an underline running on under the next
    // letters is caught.
    ASSERT_TRUE(diff.right() <= caption.left() + metrics.horizontalAdvance(u'S'));
}

TEST(BitmapButton, DisabledShowsSecondImage) {
    Scene scene;
    scene.button->setGlyph(Glyph({Qt::red, Qt::green}));
    // Splits the 32 x 16 pixmap into two images side by side; the layout must then reserve 16
    // columns, not 32.
    scene.button->setNumGlyphs(2);
    const QRect glyph = scene.button->contentLayout().glyph;
    ASSERT_EQ(glyph.size(), QSize(16, 16));
    ASSERT_EQ(scene.grab().pixelColor(glyph.center()), QColor(Qt::red));
    // Disabling alone must switch from the red first image to the green second one, at the same
    // place.
    scene.button->setEnabled(false);
    ASSERT_EQ(scene.grab().pixelColor(glyph.center()), QColor(Qt::green));
}

TEST(BitmapButton, DisabledWithOneImageIsGreyed) {
    Scene scene;
    scene.button->setGlyph(Glyph({Qt::red}));
    scene.button->setEnabled(false);
    const QColor centre = scene.grab().pixelColor(scene.button->contentLayout().glyph.center());
    // Pure red has a saturation of 255. A bound rather than a colour leaves the exact shade of
    // grey open.
    ASSERT_TRUE(centre.saturation() < 40) << centre.name().toStdString();
}

TEST(BitmapButton, DefaultButtonLooksDifferent) {
    Scene normal;
    Scene preferred;
    preferred.button->setIsDefault(true);
    ASSERT_TRUE(preferred.button->isDefault());
    // Compares whole pictures, so it asks only that being the default is visible, not how it is
    // drawn.
    ASSERT_TRUE(normal.grab() != preferred.grab());
}

TEST(BitmapButton, HelpKind) {
    BitmapButton button;
    button.setKind(BitmapButton::Help);
    ASSERT_EQ(button.kind(), BitmapButton::Help);
    ASSERT_EQ(button.text(), QStringLiteral("&Hilfe"));
    ASSERT_EQ(button.accessKey(), QChar(u'H'));
    ASSERT_TRUE(button.shortcut().isEmpty());
    ASSERT_EQ(button.numGlyphs(), 2);
    // The glyph comes from the program's resources, which this test does not link.
    const bool resource = QFile::exists(BitmapButton::HelpGlyphResource);
    // The glyph must be missing exactly when the resource is, so the test holds in a program with
    // the resource and in one without.
    ASSERT_EQ(button.glyph().isNull(), !resource);
    if (!resource) {
        // Without a glyph the layout must reserve no room for one, and painting must still work.
        ASSERT_TRUE(button.contentLayout().glyph.isEmpty());
        ASSERT_FALSE(button.grab().isNull());
    }
}

TEST(BitmapButton, SpacePressesFocusedButton) {
    Scene scene;
    scene.button->setText("&Starten");
    QSignalSpy clicked(scene.button, &BitmapButton::clicked);
    scene.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&scene.window));
    scene.button->setFocus();
    // Focus is held only in an active window, which is why the window is shown and awaited first.
    ASSERT_TRUE(scene.button->hasFocus());
    // A key click is a press and a release; the button clicks on the release, once for the pair.
    QTest::keyClick(scene.button, Qt::Key_Space);
    ASSERT_EQ(clicked.count(), 1);
}

namespace {

// Records the keys that reach the window. Qt passes a key event the focused widget ignores on to
// its parent, so a key listed here was not consumed by the button.
class KeyRecorder : public QWidget {
  public:
    QList<int> keys;

  protected:
    void keyPressEvent(QKeyEvent* event) override { keys.append(event->key()); }
};

} // namespace

TEST(BitmapButton, EnterIsLeftToTheWindow) {
    KeyRecorder window;
    window.resize(200, 60);
    auto* button = new BitmapButton(&window);
    button->setGeometry(10, 10, 75, 25);
    // Being the default is the case in which a button is most expected to take Enter; even then it
    // must not.
    button->setIsDefault(true);
    QSignalSpy clicked(button, &BitmapButton::clicked);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Return);
    // Return on the main keys and Enter on the keypad are different key codes, so both are tried.
    QTest::keyClick(button, Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_EQ(clicked.count(), 0);
    ASSERT_EQ(window.keys, (QList<int>{Qt::Key_Return, Qt::Key_Enter}));
}

TEST(BitmapButton, ClickGivesFocus) {
    Scene scene;
    auto* other = new BitmapButton(&scene.window);
    other->setGeometry(100, 10, 75, 25);
    scene.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&scene.window));
    // Focus starts on the first button, so finding it on the other one afterwards shows that the
    // click moved it.
    scene.button->setFocus();
    ASSERT_EQ(other->focusPolicy(), Qt::StrongFocus);
    QTest::mouseClick(other, Qt::LeftButton);
    ASSERT_TRUE(other->hasFocus());
}
