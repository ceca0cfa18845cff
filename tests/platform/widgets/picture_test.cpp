// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Loading picture files and showing them in a PictureControl.
#include "platform/picture_control.h"
#include "platform/picture_load.h"
#include "platform/toolkit_error.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

using platform::LoadPicture;
using platform::MouseButton;
using platform::PictureControl;
using platform::ToolkitError;

namespace {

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

} // namespace

class PictureTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        QVERIFY(dir_.isValid());
        previousDir_ = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir_.path()));
    }
    void cleanup() { QDir::setCurrent(previousDir_); }

    void failedLoadReportsAndKeepsPicture_data();
    void failedLoadReportsAndKeepsPicture();
    void emptyFileGivesEmptyPicture();
    void extensionIgnoresCase();
    void keepsDecodedPixelFormat();
    void readsTheFileAfreshEachTime();

    void smallPictureSitsTopLeftOnParentBackground();
    void largePictureIsClippedAtControl();
    void scaledDrawingKeepsPixelsSharp();

    void pressReportsButton_data();
    void pressReportsButton();
    void doubleClickCountsAsTwoPresses();
    void takesNoFocus();

  private:
    void write(const QString& name, const QByteArray& bytes) {
        QFile file(name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
    }

    QTemporaryDir dir_;
    QString previousDir_;
};

void PictureTest::failedLoadReportsAndKeepsPicture_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content"); // null: no file at all
    QTest::addColumn<QString>("error");

    const QByteArray noFile;
    QTest::newRow("missing") << "x.bmp" << noFile << "Kann Datei x.bmp nicht öffnen";
    QTest::newRow("missing, name as passed")
        << "./sub/N7.bmp" << noFile << "Kann Datei ./sub/N7.bmp nicht öffnen";
    QTest::newRow("5 bytes") << "N1.bmp" << QByteArray("BM\x01\x02\x03") << "Stream-Read-Fehler ";
    QTest::newRow("17 bytes") << "N1.bmp" << QByteArray("BM").append(15, 'x')
                              << "Stream-Read-Fehler ";
    QTest::newRow("18 bytes") << "N1.bmp" << QByteArray("BM").append(16, 'x')
                              << "Bitmap ist ungültig";
    QTest::newRow("text file") << "N3.bmp"
                               << QByteArray("Dies ist keine Bilddatei, nur ein Text.\n")
                               << "Bitmap ist ungültig";
    QTest::newRow("BM and garbage")
        << "N4.bmp" << QByteArray("BM").append(QByteArray(200, '\xA5')) << "Bitmap ist ungültig";
    QTest::newRow("100000 x 100000")
        << "N5.bmp" << BitmapHeaders(100000, 100000).append(64, '\0') << "Bitmap ist ungültig";
    QTest::newRow("unknown extension") << "N6.png" << BitmapHeaders(1, 1).append(4, '\0')
                                       << "Unbekannte Bilddatei-Erweiterung (.png)";
    QTest::newRow("no extension") << "N6" << noFile << "Unbekannte Bilddatei-Erweiterung ()";
}

void PictureTest::failedLoadReportsAndKeepsPicture() {
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, error);
    if (!content.isNull()) {
        write(name, content);
    }
    PictureControl control;
    const QImage before = Filled(8, 8, Qt::red);
    control.setImage(before);

    try {
        control.loadFromFile(name);
        QFAIL("no error");
    } catch (const ToolkitError& e) {
        QCOMPARE(e.text(), error);
    }
    QCOMPARE(control.image(), before);
}

void PictureTest::emptyFileGivesEmptyPicture() {
    write("N0.bmp", QByteArray());
    Scene scene;
    scene.control->setImage(Filled(89, 121, Qt::red));
    scene.control->loadFromFile("N0.bmp");
    QVERIFY(scene.control->image().isNull());
    const QImage shot = scene.grab();
    QCOMPARE(shot.pixelColor(10, 10), Yellow);
    QCOMPARE(shot.pixelColor(60, 70), Yellow);
}

void PictureTest::extensionIgnoresCase() {
    QVERIFY(Filled(3, 2, Qt::blue).save("N2.BMP", "BMP"));
    const QImage image = LoadPicture("N2.BMP");
    QCOMPARE(image.size(), QSize(3, 2));
    QCOMPARE(image.pixelColor(2, 1), QColor(Qt::blue));
}

void PictureTest::keepsDecodedPixelFormat() {
    QImage indexed(4, 4, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(255, 255, 0), qRgb(10, 20, 30)});
    indexed.fill(1);
    QVERIFY(indexed.save("N8.bmp", "BMP"));
    const QImage image = LoadPicture("N8.bmp");
    QCOMPARE(image.format(), QImage::Format_Indexed8);
    QCOMPARE(image.pixelColor(0, 0), QColor(10, 20, 30));
}

void PictureTest::readsTheFileAfreshEachTime() {
    QVERIFY(Filled(2, 2, Qt::red).save("N9.bmp", "BMP"));
    QCOMPARE(LoadPicture("N9.bmp").pixelColor(0, 0), QColor(Qt::red));
    QVERIFY(Filled(2, 2, Qt::green).save("N9.bmp", "BMP"));
    QCOMPARE(LoadPicture("N9.bmp").pixelColor(0, 0), QColor(Qt::green));
}

void PictureTest::smallPictureSitsTopLeftOnParentBackground() {
    QVERIFY(Filled(40, 40, Qt::red).save("N1.bmp", "BMP"));
    Scene scene;
    scene.control->loadFromFile("N1.bmp");
    const QImage shot = scene.grab();
    QCOMPARE(shot.pixelColor(10, 10), QColor(Qt::red));
    QCOMPARE(shot.pixelColor(49, 49), QColor(Qt::red));
    QCOMPARE(shot.pixelColor(50, 10), Yellow);
    QCOMPARE(shot.pixelColor(10, 50), Yellow);
    QCOMPARE(shot.pixelColor(98, 130), Yellow);
    QCOMPARE(scene.control->geometry(), QRect(10, 10, 89, 121));
}

void PictureTest::largePictureIsClippedAtControl() {
    QImage large = Filled(120, 150, Qt::blue);
    large.setPixelColor(0, 0, Qt::green); // the picture's own corner, not its centre
    QVERIFY(large.save("N2.bmp", "BMP"));
    Scene scene;
    scene.control->loadFromFile("N2.bmp");
    const QImage shot = scene.grab();
    QCOMPARE(shot.pixelColor(10, 10), QColor(Qt::green));
    QCOMPARE(shot.pixelColor(98, 130), QColor(Qt::blue));
    QCOMPARE(shot.pixelColor(99, 60), Yellow);
    QCOMPARE(shot.pixelColor(50, 131), Yellow);
    QCOMPARE(scene.control->geometry(), QRect(10, 10, 89, 121));
}

void PictureTest::scaledDrawingKeepsPixelsSharp() {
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
    QCOMPARE(target.pixelColor(1, 0), QColor(Qt::black));
    QCOMPARE(target.pixelColor(2, 0), QColor(Qt::white));
}

void PictureTest::pressReportsButton_data() {
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<int>("expected"); // -1: no signal
    QTest::newRow("left") << Qt::LeftButton << int(MouseButton::Left);
    QTest::newRow("right") << Qt::RightButton << int(MouseButton::Right);
    QTest::newRow("middle") << Qt::MiddleButton << int(MouseButton::Middle);
    QTest::newRow("back") << Qt::BackButton << -1;
    QTest::newRow("forward") << Qt::ForwardButton << -1;
}

void PictureTest::pressReportsButton() {
    QFETCH(Qt::MouseButton, button);
    QFETCH(int, expected);
    Scene scene;
    scene.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&scene.window));
    QSignalSpy spy(scene.control, &PictureControl::mouseDown);

    // Through the window, as the window system delivers it; with a modifier, which is ignored.
    QTest::mousePress(scene.window.windowHandle(), button, Qt::ShiftModifier, QPoint(30, 40));
    QTest::mouseRelease(scene.window.windowHandle(), button, Qt::ShiftModifier, QPoint(30, 40));
    if (expected < 0) {
        QCOMPARE(spy.count(), 0);
    } else {
        QCOMPARE(spy.count(), 1);
        QCOMPARE(int(spy.at(0).at(0).value<MouseButton>()), expected);
    }
}

void PictureTest::doubleClickCountsAsTwoPresses() {
    Scene scene;
    scene.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&scene.window));
    QSignalSpy spy(scene.control, &PictureControl::mouseDown);

    QTest::mouseDClick(scene.window.windowHandle(), Qt::RightButton, {}, QPoint(30, 40));
    QCOMPARE(spy.count(), 2);
    for (const auto& arguments : spy) {
        QCOMPARE(arguments.at(0).value<MouseButton>(), MouseButton::Right);
    }
}

void PictureTest::takesNoFocus() {
    Scene scene;
    scene.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&scene.window));
    QTest::mouseClick(scene.window.windowHandle(), Qt::LeftButton, {}, QPoint(30, 40));
    QVERIFY(!scene.control->hasFocus());
    QCOMPARE(scene.control->focusPolicy(), Qt::NoFocus);
}

QTEST_MAIN(PictureTest)
#include "picture_test.moc"
