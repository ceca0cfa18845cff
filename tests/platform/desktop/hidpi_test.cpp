// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// At twice the scale (run with QT_SCALE_FACTOR=2) the window is twice as large and its pixel
// art stays sharp: every picture pixel and every button glyph pixel becomes a 2x2 block of
// exactly its colour, so no edge between two neighbouring pixels is blurred.
#include "support/game_window.h"

#include <QWindow>

#include <gtest/gtest.h>

namespace {

constexpr int Scale = 2;

// Counts the source pixels whose block in the scaled window shot differs from them; the first
// few go to the failure message.
struct Blocks {
    int checked = 0;
    int wrong = 0;
    std::string first;

    void compare(const QImage& shot, QPoint device, QRgb expected, QPoint source) {
        ++checked;
        for (int dy = 0; dy < Scale; ++dy) {
            for (int dx = 0; dx < Scale; ++dx) {
                const QRgb got = shot.pixel(device + QPoint(dx, dy));
                if (got != expected) {
                    if (++wrong <= 3) {
                        first += QStringLiteral(" source (%1,%2) #%3 shows #%4;")
                                     .arg(source.x())
                                     .arg(source.y())
                                     .arg(expected & 0xffffff, 6, 16, QChar(u'0'))
                                     .arg(got & 0xffffff, 6, 16, QChar(u'0'))
                                     .toStdString();
                    }
                    return;
                }
            }
        }
    }
};

class HighDpi : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(f.windowHandle()->devicePixelRatio(), Scale)
            << "run with QT_SCALE_FACTOR=2 in the environment";
        shot = f.grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    GameWindow w;
    TForm1& f = *w.form;
    QImage shot;
};

TEST_F(HighDpi, WindowIsTwiceAsLarge) {
    EXPECT_EQ(f.size(), QSize(435, 273));
    EXPECT_EQ(shot.size(), QSize(435, 273) * Scale);
}

TEST_F(HighDpi, PicturesAreScaledWithoutSmoothing) {
    for (auto* picture : {f.Image1, f.Image2, f.Image3, f.Image4, f.Image5}) {
        SCOPED_TRACE(picture->objectName().toStdString());
        const QImage source = picture->image().convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(source.isNull());
        QWidget* parent = picture->parentWidget();
        const QPoint origin = picture->mapTo(&f, QPoint(0, 0));
        Blocks blocks;
        for (int y = 0; y < qMin(source.height(), picture->height()); ++y) {
            for (int x = 0; x < qMin(source.width(), picture->width()); ++x) {
                // Only where no other control (the banner over the dials) covers the picture.
                if (parent->childAt(picture->pos() + QPoint(x, y)) != picture) {
                    continue;
                }
                blocks.compare(shot, (origin + QPoint(x, y)) * Scale, source.pixel(x, y), {x, y});
            }
        }
        EXPECT_GT(blocks.checked, source.width() * source.height() / 2);
        EXPECT_EQ(blocks.wrong, 0) << blocks.first;
    }
}

TEST_F(HighDpi, ButtonGlyphsAreScaledWithoutSmoothing) {
    for (auto* button : {f.BitBtn1, f.BitBtn2, f.BitBtn3}) {
        SCOPED_TRACE(button->objectName().toStdString());
        const QRect rect = button->contentLayout().glyph;
        ASSERT_FALSE(rect.isEmpty());
        const QImage glyph = button->glyph()
                                 .toImage()
                                 .convertToFormat(QImage::Format_RGB32)
                                 .copy(0, 0, rect.width(), rect.height());
        // The bottom-left colour is transparent: the button face shows there.
        const QRgb transparent = glyph.pixel(0, glyph.height() - 1);
        const QPoint origin = button->mapTo(&f, rect.topLeft());
        Blocks blocks;
        for (int y = 0; y < glyph.height(); ++y) {
            for (int x = 0; x < glyph.width(); ++x) {
                if (glyph.pixel(x, y) != transparent) {
                    blocks.compare(shot, (origin + QPoint(x, y)) * Scale, glyph.pixel(x, y),
                                   {x, y});
                }
            }
        }
        EXPECT_GT(blocks.checked, 20);
        EXPECT_EQ(blocks.wrong, 0) << blocks.first;
    }
}

} // namespace
