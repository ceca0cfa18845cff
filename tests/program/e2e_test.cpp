// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The real program in a real X server, driven as a player would: xdotool clicks at the
// controls, the window's pixels read back from the server.
#include "support/real_program.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QThread>

#include <gtest/gtest.h>

namespace {

using real_program::Program;
using real_program::Xdotool;

class RealProgram : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(program.folder().isEmpty()) << "no folder for the run-time files";
        program.process().setProcessChannelMode(QProcess::ForwardedErrorChannel);
        ASSERT_TRUE(program.start());
        window_ = program.waitForWindow();
        ASSERT_NE(window_, 0u) << "no window";
        // Titled exactly so, with the leading blank.
        const QStringList titled =
            Xdotool({"search", "--onlyvisible", "--name", "^ Krimpo Version 1\\.0$"}).split(u'\n');
        ASSERT_TRUE(titled.contains(QString::number(window_)))
            << "no window titled \" Krimpo Version 1.0\"";
        QThread::msleep(300);
    }

    QImage grab() {
        return QGuiApplication::primaryScreen()->grabWindow(window_).toImage().convertToFormat(
            QImage::Format_RGB32);
    }

    // True when the window shows the picture file at the dial's top-left corner.
    bool dialShows(const QImage& shot, QPoint dial, const QString& file) {
        const QImage picture = QImage(QDir(program.folder()).filePath(file), "BMP")
                                   .convertToFormat(QImage::Format_RGB32);
        if (picture.isNull()) {
            ADD_FAILURE() << "cannot read " << file.toStdString();
            return false;
        }
        int differing = 0;
        for (int y = 1; y < picture.height(); ++y) { // row 0 lies under the banner
            for (int x = 0; x < picture.width(); ++x) {
                if (shot.pixel(dial + QPoint(x, y)) != picture.pixel(x, y)) {
                    ++differing;
                }
            }
        }
        return differing == 0;
    }

    Program program{QStringLiteral(KRIMPO_PROGRAM), QStringLiteral(KRIMPO_DATA_DIR)};
    WId window_ = 0;
};

TEST_F(RealProgram, StartStepAndExit) {
    EXPECT_EQ(grab().size(), controls::Client);
    program.clickStart();  // "&Starten"
    QThread::msleep(2600); // click pause and the animation
    QImage shot = grab();
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(dialShows(shot, controls::Dial(i), "x.bmp")) << controls::Dial(i).x();
    }

    program.clickDial(0); // left press on the left dial
    QThread::msleep(300);
    shot = grab();
    EXPECT_TRUE(dialShows(shot, controls::Dial(0), "N1.bmp"));
    EXPECT_TRUE(dialShows(shot, controls::Dial(1), "x.bmp"));
    QThread::msleep(800); // let the laser pause end

    QElapsedTimer exit;
    program.clickExit();
    exit.start();
    ASSERT_TRUE(program.process().waitForFinished(8000));
    const qint64 ms = exit.elapsed();
    EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.process().exitCode(), 0);
    EXPECT_GE(ms, 2400);
    EXPECT_LE(ms, 3500);
}

TEST_F(RealProgram, SigtermEndsTheProgramWithCodeZero) {
    program.process().terminate();
    ASSERT_TRUE(program.process().waitForFinished(5000));
    EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.process().exitCode(), 0);
}

} // namespace
