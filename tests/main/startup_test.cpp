// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// What the window does before its first frame decides how fast the game starts. This test has
// a process of its own: anything run before it could already have loaded what it looks for.
#include "main/program_services.h"
#include "main/program_startup.h"

#include <QApplication>
#include <QFile>
#include <QTest>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The shared objects of Qt's image plugins now mapped into this process.
std::vector<std::string> MappedImagePlugins() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    EXPECT_TRUE(maps.open(QIODevice::ReadOnly));
    std::vector<std::string> found;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const qsizetype at = line.indexOf("/imageformats/");
        if (at >= 0) {
            const std::string path = line.mid(line.indexOf('/')).toStdString();
            if (std::find(found.begin(), found.end(), path) == found.end()) {
                found.push_back(path);
            }
        }
    }
    return found;
}

// The plugins (SVG, JPEG...) take time to load, and the window's own pictures are all
// BMPs, which Qt reads itself.
TEST(StartUp, TheWindowDrawsItsFirstFrameWithoutLoadingAnImagePlugin) {
    ProgramServices program([] {});
    game::GameState state;
    ProgramStartup startup(state, program.services());
    TForm1& form = startup.form();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const QImage frame = form.grab().toImage();
    // The pictures are there: the plate's top-left pixel sits in the first dial.
    const QPoint dial = form.Image1->mapTo(&form, QPoint(0, 0));
    EXPECT_EQ(frame.pixelColor(dial), form.Image1->image().pixelColor(0, 0));
    EXPECT_FALSE(form.Image1->image().isNull());
    EXPECT_FALSE(form.BitBtn2->glyph().isNull());

    std::string plugins;
    for (const std::string& path : MappedImagePlugins()) {
        plugins += path + " ";
    }
    EXPECT_EQ(plugins, "");
}

} // namespace
