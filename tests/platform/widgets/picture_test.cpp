// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Loading picture files and showing them in a PictureControl.
#include "platform/picture/picture_load.h"
#include "platform/toolkit_error.h"
#include "platform/widgets/picture_control.h"
#include "support/qt_print.h"
#include "support/rows.h"
#include "support/scratch_folder.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <gtest/gtest.h>

using platform::LoadPicture;
using platform::MouseButton;
using platform::PictureControl;
using platform::ToolkitError;

namespace {

using rows::PrintTo;

const QColor Yellow(255, 255, 0);

QImage Filled(int width, int height, QColor colour) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// A file header and an info header for a 24-bit picture of the given size, without pixels.
QByteArray BitmapHeaders(qint32 width, qint32 height) {
    QByteArray bytes(54, '\0');
    bytes[0] = 'B';
    bytes[1] = 'M';
    qToLittleEndian<quint32>(54, bytes.data() + 10);
    qToLittleEndian<quint32>(40, bytes.data() + 14);
    qToLittleEndian<qint32>(width, bytes.data() + 18);
    qToLittleEndian<qint32>(height, bytes.data() + 22);
    qToLittleEndian<quint16>(1, bytes.data() + 26);
    qToLittleEndian<quint16>(24, bytes.data() + 28);
    return bytes;
}

// A yellow window with one picture control at (10, 10), sized like a dial.
struct Scene {
    QWidget window;
    PictureControl* control;

    Scene() : control(new PictureControl(&window)) {
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, Yellow);
        window.setPalette(palette);
        window.setAutoFillBackground(true);
        window.resize(120, 150);
        control->setGeometry(10, 10, 89, 121);
    }

    QImage grab() { return window.grab().toImage(); }
};

class Picture : public InScratchFolder {
  protected:
    void write(const QString& name, const QByteArray& bytes) {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
};

struct FailedLoad {
    const char* name;
    QString file;
    QByteArray content; // null: no file at all
    QString error;
};

class FailedLoadReportsAndKeepsPicture : public Picture,
                                         public testing::WithParamInterface<FailedLoad> {};

TEST_P(FailedLoadReportsAndKeepsPicture, TheToolkitsText) {
    const auto& [row, file, content, error] = GetParam();
    if (!content.isNull()) {
        write(file, content);
    }
    PictureControl control;
    const QImage before = Filled(8, 8, Qt::red);
    control.setImage(before);

    try {
        control.loadFromFile(file);
        FAIL() << "no error";
    } catch (const ToolkitError& e) {
        ASSERT_EQ(e.text(), error);
    }
    ASSERT_EQ(control.image(), before);
}

const QByteArray NoFile;

INSTANTIATE_TEST_SUITE_P(
    Files, FailedLoadReportsAndKeepsPicture,
    testing::Values(FailedLoad{"Missing", QStringLiteral("x.bmp"), NoFile,
                               QStringLiteral("Kann Datei x.bmp nicht öffnen")},
                    FailedLoad{"MissingNameAsPassed", QStringLiteral("./sub/N7.bmp"), NoFile,
                               QStringLiteral("Kann Datei ./sub/N7.bmp nicht öffnen")},
                    FailedLoad{"5Bytes", QStringLiteral("N1.bmp"), QByteArray("BM\x01\x02\x03"),
                               QStringLiteral("Stream-Read-Fehler ")},
                    FailedLoad{"17Bytes", QStringLiteral("N1.bmp"),
                               QByteArray("BM").append(15, 'x'),
                               QStringLiteral("Stream-Read-Fehler ")},
                    FailedLoad{"18Bytes", QStringLiteral("N1.bmp"),
                               QByteArray("BM").append(16, 'x'),
                               QStringLiteral("Bitmap ist ungültig")},
                    FailedLoad{"TextFile", QStringLiteral("N3.bmp"),
                               QByteArray("Dies ist keine Bilddatei, nur ein Text.\n"),
                               QStringLiteral("Bitmap ist ungültig")},
                    FailedLoad{"BMAndGarbage", QStringLiteral("N4.bmp"),
                               QByteArray("BM").append(QByteArray(200, '\xA5')),
                               QStringLiteral("Bitmap ist ungültig")},
                    FailedLoad{"OneHundredThousandSquare", QStringLiteral("N5.bmp"),
                               BitmapHeaders(100000, 100000).append(64, '\0'),
                               QStringLiteral("Bitmap ist ungültig")},
                    FailedLoad{"UnknownExtension", QStringLiteral("N6.png"),
                               BitmapHeaders(1, 1).append(4, '\0'),
                               QStringLiteral("Unbekannte Bilddatei-Erweiterung (.png)")},
                    FailedLoad{"NoExtension", QStringLiteral("N6"), NoFile,
                               QStringLiteral("Unbekannte Bilddatei-Erweiterung ()")}),
    rows::Name<FailedLoad>);

TEST_F(Picture, EmptyFileGivesEmptyPicture) {
    write("N0.bmp", QByteArray());
    Scene scene;
    scene.control->setImage(Filled(89, 121, Qt::red));
    scene.control->loadFromFile("N0.bmp");
    ASSERT_TRUE(scene.control->image().isNull());
    const QImage shot = scene.grab();
    ASSERT_EQ(shot.pixelColor(10, 10), Yellow);
    ASSERT_EQ(shot.pixelColor(60, 70), Yellow);
}

TEST_F(Picture, ExtensionIgnoresCase) {
    ASSERT_TRUE(Filled(3, 2, Qt::blue).save("N2.BMP", "BMP"));
    const QImage image = LoadPicture("N2.BMP");
    ASSERT_EQ(image.size(), QSize(3, 2));
    ASSERT_EQ(image.pixelColor(2, 1), QColor(Qt::blue));
}

TEST_F(Picture, KeepsDecodedPixelFormat) {
    QImage indexed(4, 4, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(255, 255, 0), qRgb(10, 20, 30)});
    indexed.fill(1);
    ASSERT_TRUE(indexed.save("N8.bmp", "BMP"));
    const QImage image = LoadPicture("N8.bmp");
    ASSERT_EQ(image.format(), QImage::Format_Indexed8);
    ASSERT_EQ(image.pixelColor(0, 0), QColor(10, 20, 30));
}

TEST_F(Picture, ReadsTheFileAfreshEachTime) {
    ASSERT_TRUE(Filled(2, 2, Qt::red).save("N9.bmp", "BMP"));
    ASSERT_EQ(LoadPicture("N9.bmp").pixelColor(0, 0), QColor(Qt::red));
    ASSERT_TRUE(Filled(2, 2, Qt::green).save("N9.bmp", "BMP"));
    ASSERT_EQ(LoadPicture("N9.bmp").pixelColor(0, 0), QColor(Qt::green));
}

TEST_F(Picture, SmallPictureSitsTopLeftOnParentBackground) {
    ASSERT_TRUE(Filled(40, 40, Qt::red).save("N1.bmp", "BMP"));
    Scene scene;
    scene.control->loadFromFile("N1.bmp");
    const QImage shot = scene.grab();
    ASSERT_EQ(shot.pixelColor(10, 10), QColor(Qt::red));
    ASSERT_EQ(shot.pixelColor(49, 49), QColor(Qt::red));
    ASSERT_EQ(shot.pixelColor(50, 10), Yellow);
    ASSERT_EQ(shot.pixelColor(10, 50), Yellow);
    ASSERT_EQ(shot.pixelColor(98, 130), Yellow);
    ASSERT_EQ(scene.control->geometry(), QRect(10, 10, 89, 121));
}

TEST_F(Picture, LargePictureIsClippedAtControl) {
    QImage large = Filled(120, 150, Qt::blue);
    large.setPixelColor(0, 0,
                        Qt::green); // the picture's own corner, not its centre
    ASSERT_TRUE(large.save("N2.bmp", "BMP"));
    Scene scene;
    scene.control->loadFromFile("N2.bmp");
    const QImage shot = scene.grab();
    ASSERT_EQ(shot.pixelColor(10, 10), QColor(Qt::green));
    ASSERT_EQ(shot.pixelColor(98, 130), QColor(Qt::blue));
    ASSERT_EQ(shot.pixelColor(99, 60), Yellow);
    ASSERT_EQ(shot.pixelColor(50, 131), Yellow);
    ASSERT_EQ(scene.control->geometry(), QRect(10, 10, 89, 121));
}

TEST_F(Picture, ScaledDrawingKeepsPixelsSharp) {
    // A black and a white pixel drawn at twice the size: smoothing would blend the seam.
    QImage pair(2, 1, QImage::Format_RGB32);
    pair.setPixelColor(0, 0, Qt::black);
    pair.setPixelColor(1, 0, Qt::white);
    PictureControl control;
    control.resize(2, 1);
    control.setImage(pair);

    QImage target(4, 2, QImage::Format_RGB32);
    target.fill(Qt::red);
    QPainter painter(&target);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.scale(2, 2);
    control.render(&painter);
    painter.end();
    ASSERT_EQ(target.pixelColor(1, 0), QColor(Qt::black));
    ASSERT_EQ(target.pixelColor(2, 0), QColor(Qt::white));
}

struct Press {
    const char* name;
    Qt::MouseButton button;
    int expected; // -1: no signal
};

class PressReportsButton : public Picture, public testing::WithParamInterface<Press> {};

TEST_P(PressReportsButton, OnceForTheGamesButtons) {
    const auto& [row, button, expected] = GetParam();
    Scene scene;
    scene.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&scene.window));
    QSignalSpy spy(scene.control, &PictureControl::mouseDown);

    // Through the window, as the window system delivers it; with a modifier, which is ignored.
    QTest::mousePress(scene.window.windowHandle(), button, Qt::ShiftModifier, QPoint(30, 40));
    QTest::mouseRelease(scene.window.windowHandle(), button, Qt::ShiftModifier, QPoint(30, 40));
    if (expected < 0) {
        ASSERT_EQ(spy.count(), 0);
    } else {
        ASSERT_EQ(spy.count(), 1);
        ASSERT_EQ(int(spy.at(0).at(0).value<MouseButton>()), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, PressReportsButton,
    testing::Values(Press{"Left", Qt::LeftButton, int(MouseButton::Left)},
                    Press{"Right", Qt::RightButton, int(MouseButton::Right)},
                    Press{"Middle", Qt::MiddleButton, int(MouseButton::Middle)},
                    Press{"Back", Qt::BackButton, -1}, Press{"Forward", Qt::ForwardButton, -1}),
    rows::Name<Press>);

TEST_F(Picture, DoubleClickCountsAsTwoPresses) {
    Scene scene;
    scene.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&scene.window));
    QSignalSpy spy(scene.control, &PictureControl::mouseDown);

    QTest::mouseDClick(scene.window.windowHandle(), Qt::RightButton, {}, QPoint(30, 40));
    ASSERT_EQ(spy.count(), 2);
    for (const auto& arguments : spy) {
        ASSERT_EQ(arguments.at(0).value<MouseButton>(), MouseButton::Right);
    }
}

TEST_F(Picture, TakesNoFocus) {
    Scene scene;
    scene.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&scene.window));
    QTest::mouseClick(scene.window.windowHandle(), Qt::LeftButton, {}, QPoint(30, 40));
    ASSERT_FALSE(scene.control->hasFocus());
    ASSERT_EQ(scene.control->focusPolicy(), Qt::NoFocus);
}

} // namespace
