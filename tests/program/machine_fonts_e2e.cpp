// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The real program draws the same window on a machine that prefers other fonts: started once
// with the machine's fontconfig configuration and once with tests/support/prefers_serif.conf
// (DejaVu Serif before every other face, full hinting, sub-pixel colours), its window's pixels
// read back from the X server.
#include "support/real_program.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcessEnvironment>
#include <QScreen>
#include <QThread>

#include <gtest/gtest.h>

namespace {

using real_program::Program;

// The window once it has settled: two grabs 300 ms apart that agree. Null if it never showed.
QImage SettledWindow(const QString& fontconfigFile) {
    Program program(QStringLiteral(KRIMPO_PROGRAM), QStringLiteral(KRIMPO_DATA_DIR));
    QProcessEnvironment env = program.process().processEnvironment();
    env.remove(QStringLiteral("FONTCONFIG_FILE"));
    if (!fontconfigFile.isEmpty()) {
        env.insert(QStringLiteral("FONTCONFIG_FILE"), fontconfigFile);
    }
    program.process().setProcessEnvironment(env);
    program.process().setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (!program.start() || program.waitForWindow() == 0) {
        return {};
    }
    auto grab = [&] {
        return QGuiApplication::primaryScreen()
            ->grabWindow(program.window())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    QImage last = grab();
    for (int i = 0; i < 20; ++i) {
        QThread::msleep(300);
        QImage next = grab();
        if (next == last) {
            return next;
        }
        last = next;
    }
    return {};
}

int DifferingPixels(const QImage& a, const QImage& b) {
    int n = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            n += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
        }
    }
    return n;
}

TEST(MachineFonts, TheWindowLooksTheSameWhateverFontsTheMachinePrefers) {
    const QImage machine = SettledWindow({});
    const QImage serif = SettledWindow(QStringLiteral(KRIMPO_PREFERS_SERIF_CONF));
    ASSERT_FALSE(machine.isNull()) << "no settled window with the machine's fonts";
    ASSERT_FALSE(serif.isNull()) << "no settled window on the machine that prefers DejaVu Serif";
    ASSERT_EQ(machine.size(), serif.size());
    EXPECT_EQ(DifferingPixels(machine, serif), 0);
}

} // namespace
