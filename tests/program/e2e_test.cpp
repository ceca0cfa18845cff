// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The real program in a real X server, driven as a player would: xdotool clicks at the
// controls, the window's pixels read back from the server.
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

QString Xdotool(const QStringList& args, int timeoutMs = 10000) {
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    p.waitForFinished(timeoutMs);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

class RealProgram : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        const QDir data(QStringLiteral(KRIMPO_DATA_DIR));
        for (const QString& name : data.entryList(QDir::Files)) {
            QFile::copy(data.filePath(name), dir_.filePath(name));
        }
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
        program_.setProcessEnvironment(env);
        program_.setWorkingDirectory(dir_.path());
        program_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program_.start(QStringLiteral(KRIMPO_PROGRAM), {});
        ASSERT_TRUE(program_.waitForStarted());
        QElapsedTimer wait;
        wait.start();
        while (window_ == 0 && wait.elapsed() < 15000) {
            const QString id =
                Xdotool({"search", "--onlyvisible", "--name", "^ Krimpo Version 1\\.0$"});
            window_ = id.split('\n').first().toULongLong();
            if (window_ == 0) {
                QThread::msleep(50);
            }
        }
        ASSERT_NE(window_, 0u) << "no window titled \" Krimpo Version 1.0\"";
        QThread::msleep(300);
    }

    void TearDown() override {
        if (program_.state() != QProcess::NotRunning) {
            program_.kill();
            program_.waitForFinished();
        }
    }

    void clickAt(int x, int y) {
        Xdotool({"mousemove", "--window", QString::number(window_), QString::number(x),
                 QString::number(y), "click", "1"});
    }

    QImage grab() {
        return QGuiApplication::primaryScreen()->grabWindow(window_).toImage().convertToFormat(
            QImage::Format_RGB32);
    }

    // True when the window shows the picture file at the dial's top-left corner.
    bool dialShows(const QImage& shot, QPoint dial, const QString& file) {
        const QImage picture =
            QImage(dir_.filePath(file), "BMP").convertToFormat(QImage::Format_RGB32);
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

    QTemporaryDir dir_;
    QProcess program_;
    WId window_ = 0;
};

const QPoint Dials[] = {{136, 88}, {232, 88}, {328, 88}};

TEST_F(RealProgram, StartStepAndExit) {
    EXPECT_EQ(grab().size(), QSize(435, 273));
    clickAt(144 + 37, 216 + 12); // "&Starten"
    QThread::msleep(2600);       // click pause and the animation
    QImage shot = grab();
    for (const QPoint& dial : Dials) {
        EXPECT_TRUE(dialShows(shot, dial, "x.bmp")) << dial.x();
    }

    clickAt(136 + 40, 88 + 60); // left press on the left dial
    QThread::msleep(300);
    shot = grab();
    EXPECT_TRUE(dialShows(shot, Dials[0], "N1.bmp"));
    EXPECT_TRUE(dialShows(shot, Dials[1], "x.bmp"));
    QThread::msleep(800); // let the laser pause end

    QElapsedTimer exit;
    clickAt(336 + 37, 216 + 12); // "&Exit"
    exit.start();
    ASSERT_TRUE(program_.waitForFinished(8000));
    const qint64 ms = exit.elapsed();
    EXPECT_EQ(program_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program_.exitCode(), 0);
    EXPECT_GE(ms, 2400);
    EXPECT_LE(ms, 3500);
}

TEST_F(RealProgram, SigtermEndsTheProgramWithCodeZero) {
    program_.terminate();
    ASSERT_TRUE(program_.waitForFinished(5000));
    EXPECT_EQ(program_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program_.exitCode(), 0);
}

} // namespace
