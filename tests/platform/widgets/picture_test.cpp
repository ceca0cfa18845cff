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

// The window's background, so a yellow pixel means that the picture did not paint there. The test
// pictures use red, green, blue, black or white instead.
const QColor Yellow(255, 255, 0);

// The constructor leaves the pixels uninitialised, so the fill has to come before the image is
// used or compared.
QImage Filled(int width, int height, QColor colour) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// A file header and an info header for a 24-bit picture of the given size, without pixels.
QByteArray BitmapHeaders(qint32 width, qint32 height) {
    // 14 bytes of file header and 40 of info header. Fields not set below stay 0, which for the
    // compression field means plain, uncompressed rows.
    QByteArray bytes(54, '\0');
    bytes[0] = 'B';
    bytes[1] = 'M';
    // The pixels start right after the two headers. A caller that puts a colour table in between
    // has to move this offset, as EmptyRunLength does.
    qToLittleEndian<quint32>(54, bytes.data() + 10);
    qToLittleEndian<quint32>(40, bytes.data() + 14);
    qToLittleEndian<qint32>(width, bytes.data() + 18);
    // A positive height means that the rows are stored from the bottom up, so the top row comes
    // last in the file.
    qToLittleEndian<qint32>(height, bytes.data() + 22);
    qToLittleEndian<quint16>(1, bytes.data() + 26);
    qToLittleEndian<quint16>(24, bytes.data() + 28);
    return bytes;
}

// A yellow window with one picture control at (10, 10), sized like a dial.
struct Scene {
    // Declared before control, because the constructor hands its address to the control as parent.
    // The window also deletes the control, so Scene needs no destructor.
    QWidget window;
    PictureControl* control;

    Scene() : control(new PictureControl(&window)) {
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, Yellow);
        window.setPalette(palette);
        window.setAutoFillBackground(true);
        window.resize(120, 150);
        // Covers x 10 to 98 and y 10 to 130 of the 120 x 150 window. The yellow margin left on the
        // right and below shows whether anything paints outside the control.
        control->setGeometry(10, 10, 89, 121);
    }

    // Renders the window with its children and needs no show() first. Pixel coordinates in the
    // tests are therefore window coordinates: the control's corner is at (10, 10).
    QImage grab() { return window.grab().toImage(); }
};

class Picture : public InScratchFolder {
  protected:
    // A failed ASSERT leaves just this helper, and the calling test runs on, already marked as
    // failed. The file is closed on return, so a load that follows sees all of its bytes. Empty
    // content creates a file of 0 bytes.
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
    // Bound by position, so the names have to follow the order of FailedLoad's members.
    const auto& [row, file, content, error] = GetParam();
    if (!content.isNull()) {
        write(file, content);
    }
    PictureControl control;
    const QImage before = Filled(8, 8, Qt::red);
    // Gives the control something to lose: a failed load has to leave exactly this picture in
    // place.
    control.setImage(before);

    try {
        control.loadFromFile(file);
        // Reached when the load does not throw. A different exception type passes the handler
        // below and is reported by the test framework as a failure.
        FAIL() << "no error";
    } catch (const ToolkitError& e) {
        ASSERT_EQ(e.text(), error);
    }
    // Compares the pixels, not the identity of the image, so an equal copy passes.
    ASSERT_EQ(control.image(), before);
}

// Default-constructed and thus null, which the test tells apart from content that is merely empty.
const QByteArray NoFile;

// The rows also pin the order of the checks. 2 + 15 = 17 bytes is still a read error, while 2 + 16
// = 18 bytes is enough to be judged invalid. N6.png holds a complete 1 x 1 bitmap, a 3-byte row
// padded to 4, and is refused for its extension alone. N6 does not exist, yet the extension is
// what gets reported, so that check comes before opening. N5.bmp claims 10 000 000 000 pixels but
// brings 64 bytes of them, hence invalid and not too big.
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

// A run-length picture that declares its size and ends at once: 16 bytes of pixels.
QByteArray EmptyRunLength(qint32 width, qint32 height) {
    QByteArray bytes = BitmapHeaders(width, height);
    // Replaces the 24 bits a pixel from BitmapHeaders, since this kind of run-length coding works
    // on 8-bit colour indexes.
    qToLittleEndian<quint16>(8, bytes.data() + 28);
    qToLittleEndian<quint32>(1, bytes.data() + 30); // RLE8
    qToLittleEndian<quint32>(1, bytes.data() + 46); // one colour
    // The one colour entry of 4 bytes sits between headers and pixels, so the data start at 58
    // instead of 54.
    qToLittleEndian<quint32>(54 + 4, bytes.data() + 10);
    bytes.append(4, '\0');                   // black
    // The length is given because the first byte is zero and would otherwise end the string. The
    // whole file comes to 54 + 4 + 2 = 60 bytes, whatever size it declares.
    bytes.append(QByteArray("\x00\x01", 2)); // end of picture
    return bytes;
}

// Big pictures are judged by what they take once decoded, four bytes a pixel, not by their
// files: a good 4 800 x 4 800 one of 69 MB loads; a 16-byte run-length stream that declares
// 8 000 x 8 000 pixels (256 MB drawn) is too big, and says so rather than calling it broken.
TEST_F(Picture, BigPicturesAreBoundByTheirDecodedSize) {
    // The pixel rows as zeros, a sparse file: black, and all of them there.
    const auto sparse = [](const char* name, const QByteArray& headers, qint64 size) {
        QFile f(QString::fromLatin1(name));
        // resize() extends the file without the test writing the rows, and the added bytes read as
        // zero. The result is a bool because a lambda that returns a value cannot use ASSERT;
        // callers assert on it.
        return f.open(QIODevice::WriteOnly) && f.write(headers) == headers.size() && f.resize(size);
    };
    // 4800 x 3 = 14 400 bytes a row, a multiple of 4 and so without padding; with the headers that
    // makes 69 120 054 bytes. Starting from qint64 keeps such products in 64 bits.
    const qint64 goodSize = 54 + qint64{4800} * 3 * 4800;
    ASSERT_TRUE(sparse("N1.bmp", BitmapHeaders(4800, 4800), goodSize));
    const QImage good = LoadPicture("N1.bmp");
    EXPECT_EQ(good.size(), QSize(4800, 4800));
    // With rows stored bottom up, the right end of the top row is the last pixel in the file.
    EXPECT_EQ(good.pixelColor(4799, 0), QColor(Qt::black));

    struct Case {
        const char* file;
        QByteArray headers;
        // Otherwise the length of the whole file, headers included.
        qint64 size; // 0: the headers' bytes alone
        const char* text;
    };
    // The bound is 32 x 1 048 576 = 33 554 432 pixels. 8192 x 4097 is 33 562 624, over it by one
    // row of 8192. N4.bmp declares the same size but holds 4096 bytes of pixels, a sixth of its
    // first row of 24 576, so missing data outranks excess size. N6.bmp is 300 MB of zeros after
    // its first two letters: a huge file without a valid head is invalid, not too big.
    const Case cases[] = {
        {"N2.bmp", EmptyRunLength(8000, 8000), 0, "Bitmap ist zu groß"},
        // One row over the bound (32 Mi pixels, as drawn) and complete: too big.
        {"N3.bmp", BitmapHeaders(8192, 4097), 54 + qint64{8192} * 3 * 4097, "Bitmap ist zu groß"},
        // Claiming that many pixels without holding them is no picture.
        {"N4.bmp", BitmapHeaders(8192, 4097), 54 + 4096, "Bitmap ist ungültig"},
        // A file larger than any picture within the bound needs: its head tells what it is.
        {"N5.bmp", BitmapHeaders(8192, 8192), 54 + qint64{8192} * 3 * 8192, "Bitmap ist zu groß"},
        {"N6.bmp", QByteArray("BM"), qint64{300} << 20, "Bitmap ist ungültig"},
    };
    for (const Case& c : cases) {
        const QByteArray& headers = c.headers;
        if (c.size == 0) {
            write(QString::fromLatin1(c.file), headers);
        } else {
            ASSERT_TRUE(sparse(c.file, headers, c.size)) << c.file;
        }
        try {
            const QImage image = LoadPicture(QString::fromLatin1(c.file));
            // Records the failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << c.file << " loaded as " << image.width() << "x" << image.height();
        } catch (const ToolkitError& e) {
            // The expected texts contain umlauts and need UTF-8 decoding; the file names are plain
            // ASCII.
            EXPECT_EQ(e.text(), QString::fromUtf8(c.text)) << c.file;
        }
    }
    // Exactly at the bound is within it: 8 192 x 4 096 pixels, 128 MB drawn, as 1 bit a pixel.
    QByteArray mono = BitmapHeaders(8192, 4096);
    qToLittleEndian<quint16>(1, mono.data() + 28);
    // Two colour entries of 4 bytes follow the headers, so the pixels start at 62.
    qToLittleEndian<quint32>(54 + 8, mono.data() + 10);
    mono.append(QByteArray("\0\0\0\0\xff\xff\xff\0", 8));
    // At 1 bit a pixel a row takes 8192 / 8 = 1024 bytes, which makes about 4 MB for 4096 rows.
    // The file is small, but its pixel count, 33 554 432, is exactly the bound and has to pass.
    ASSERT_TRUE(sparse("N7.bmp", mono, 54 + 8 + qint64{8192} / 8 * 4096));
    EXPECT_EQ(LoadPicture("N7.bmp").size(), QSize(8192, 4096));
}

// A file of 0 bytes is no error, unlike one of 5 bytes: it clears the control.
TEST_F(Picture, EmptyFileGivesEmptyPicture) {
    write("N0.bmp", QByteArray());
    Scene scene;
    // Fills the whole control, so anything left of the old picture would show up red in the grab.
    scene.control->setImage(Filled(89, 121, Qt::red));
    scene.control->loadFromFile("N0.bmp");
    ASSERT_TRUE(scene.control->image().isNull());
    const QImage shot = scene.grab();
    ASSERT_EQ(shot.pixelColor(10, 10), Yellow);
    ASSERT_EQ(shot.pixelColor(60, 70), Yellow);
}

TEST_F(Picture, ExtensionIgnoresCase) {
    // The format is named explicitly, so saving does not depend on the upper-case extension that
    // the load is tested with.
    ASSERT_TRUE(Filled(3, 2, Qt::blue).save("N2.BMP", "BMP"));
    const QImage image = LoadPicture("N2.BMP");
    ASSERT_EQ(image.size(), QSize(3, 2));
    ASSERT_EQ(image.pixelColor(2, 1), QColor(Qt::blue));
}

TEST_F(Picture, KeepsDecodedPixelFormat) {
    QImage indexed(4, 4, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(255, 255, 0), qRgb(10, 20, 30)});
    // Sets colour index 1, which stands for (10, 20, 30), not a colour value.
    indexed.fill(1);
    ASSERT_TRUE(indexed.save("N8.bmp", "BMP"));
    const QImage image = LoadPicture("N8.bmp");
    ASSERT_EQ(image.format(), QImage::Format_Indexed8);
    ASSERT_EQ(image.pixelColor(0, 0), QColor(10, 20, 30));
}

// Writes two pictures under one name. A loader that cached by file name would return red the
// second time.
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
    // 40 pixels from 10 on end at 49, so (49, 49) is the picture's last pixel, and 50 is the first
    // coordinate past it in either direction.
    ASSERT_EQ(shot.pixelColor(49, 49), QColor(Qt::red));
    ASSERT_EQ(shot.pixelColor(50, 10), Yellow);
    ASSERT_EQ(shot.pixelColor(10, 50), Yellow);
    ASSERT_EQ(shot.pixelColor(98, 130), Yellow);
    // Loading changes what is shown, not the control's size: it does not shrink to 40 x 40.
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
    // Green proves that drawing starts at the picture's corner. Were it centred, the pixel here
    // would be about (15, 14) of the picture, which is blue.
    ASSERT_EQ(shot.pixelColor(10, 10), QColor(Qt::green));
    ASSERT_EQ(shot.pixelColor(98, 130), QColor(Qt::blue));
    // The control ends at x 98 and y 130, so x 99 here and y 131 below are the first positions
    // outside it.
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
    // Red is in neither picture pixel, so a spot left unpainted cannot pass for black or white.
    target.fill(Qt::red);
    QPainter painter(&target);
    // Asks for smoothing on the caller's painter, so the sharp result has to hold even against
    // that hint.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.scale(2, 2);
    control.render(&painter);
    painter.end();
    // At twice the size, columns 0 and 1 come from the black pixel and 2 and 3 from the white one.
    // Columns 1 and 2 meet at the seam, where blending would show first.
    ASSERT_EQ(target.pixelColor(1, 0), QColor(Qt::black));
    ASSERT_EQ(target.pixelColor(2, 0), QColor(Qt::white));
}

struct Press {
    const char* name;
    Qt::MouseButton button;
    // An int rather than a MouseButton, so that -1 can stand beside the enum's values.
    int expected; // -1: no signal
};

class PressReportsButton : public Picture, public testing::WithParamInterface<Press> {};

TEST_P(PressReportsButton, OnceForTheGamesButtons) {
    const auto& [row, button, expected] = GetParam();
    Scene scene;
    scene.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&scene.window));
    // Has to exist before the press, since a spy records just the signals sent after its creation.
    QSignalSpy spy(scene.control, &PictureControl::mouseDown);

    // Through the window, as the window system delivers it; with a modifier, which is ignored.
    QTest::mousePress(scene.window.windowHandle(), button, Qt::ShiftModifier, QPoint(30, 40));
    // The point is (20, 30) inside the control. The release must add no signal, so the count below
    // stays at 1.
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

// Qt hands a widget the second press of a double click as a double-click event, not as a press
// event. The control has to signal for both, or quick clicks would be lost.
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
    // The click comes first, so the focus check covers what a press really does and not just the
    // policy.
    QTest::mouseClick(scene.window.windowHandle(), Qt::LeftButton, {}, QPoint(30, 40));
    ASSERT_FALSE(scene.control->hasFocus());
    ASSERT_EQ(scene.control->focusPolicy(), Qt::NoFocus);
}

} // namespace
