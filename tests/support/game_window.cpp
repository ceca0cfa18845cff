// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/game_window.h"

#include "platform/picture/picture_load.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QTest>

#include <gtest/gtest.h>

// Drives the game's window from a test and reads back what it showed, played and said. The
// window's constructor hands the fake services to the program, shows the form and takes the
// clock's reading as time zero. Input helpers send mouse and key events to the widgets;
// startGame() and setDials() then run the pump, while after the others the caller does so. The
// pictures written to the temporary folder and those that shows() compares against come from the
// same function, so a dial is recognised by its exact pixels.
std::vector<std::string> RecordingSound::files() const {
    std::vector<std::string> out;
    for (const auto& c : played) {
        out.push_back(c.file);
    }
    return out;
}

// The entry is made before the clock moves, so its time and status line are those of the box's
// opening, not of its closing.
void RecordingDialogs::show(const char* kind, const QString& text) {
    shown.push_back({clock_.ms(), kind, text, statusText ? statusText() : QString()});
    clock_.advanceBy(openFor);
}

namespace {

// Hues run from 0 to 324 in steps of 36, so no two digits share one, and the saturation keeps them
// all apart from the grey of "x".
QColor DigitColour(int d) {
    return QColor::fromHsv(d * 36, 200, 200);
}

} // namespace

PictureFolder::PictureFolder() : previous_(QDir::currentPath()) {
    write("x.bmp", picture("x"));
    for (int d = 0; d < 10; ++d) {
        write(QStringLiteral("N%1.bmp").arg(d), picture(QStringLiteral("N%1").arg(d)));
    }
    QDir::setCurrent(dir_.path());
}

// The body runs before dir_ is destroyed, so the process has left the folder by the time it is
// deleted.
PictureFolder::~PictureFolder() {
    QDir::setCurrent(previous_);
}

QImage PictureFolder::picture(const QString& stem) {
    QImage image(86, 111, QImage::Format_RGB32);
    image.fill(stem == "x" ? QColor(90, 90, 90) : DigitColour(stem.mid(1).toInt()));
    return image;
}

void PictureFolder::write(const QString& name, const QImage& image) const {
    image.save(dir_.filePath(name), "BMP");
}

void PictureFolder::writeBytes(const QString& name, const QByteArray& bytes) const {
    QFile f(dir_.filePath(name));
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
}

void PictureFolder::remove(const QString& name) const {
    QFile::remove(dir_.filePath(name));
}

GameWindow::GameWindow() {
    const Services services{clock, pump, sound, secrets, dialogs, guard, loop, programInfo};
    // The pictures member is built before this body runs, so its folder is already the current
    // directory when the program is created.
    program = std::make_unique<ProgramWindow>(state, services);
    form = &program->form();
    dialogs.statusText = [this] { return status(); };
    form->show();
    QApplication::setActiveWindow(form);
    if (!QTest::qWaitForWindowExposed(form)) {
        ADD_FAILURE() << "the window was never exposed";
    }
    start_ = clock.ms();
}

void GameWindow::click(QAbstractButton* button) {
    QTest::mouseClick(button, Qt::LeftButton);
}

void GameWindow::press(platform::PictureControl* dial, Qt::MouseButton button) {
    QTest::mousePress(dial, button, {}, QPoint(40, 60));
    QTest::mouseRelease(dial, button, {}, QPoint(40, 60));
}

void GameWindow::doubleClick(platform::PictureControl* dial, Qt::MouseButton button) {
    // What widgets receive of a double click: press, release, double click, release.
    press(dial, button);
    QTest::mouseDClick(dial, button, {}, QPoint(40, 60));
    QTest::mouseRelease(dial, button, {}, QPoint(40, 60));
}

// Keys go to the widget with the focus, as from a keyboard, or to the form when none has it.
void GameWindow::key(Qt::Key k, Qt::KeyboardModifiers modifiers) {
    QWidget* target = QApplication::focusWidget();
    QTest::keyClick(target != nullptr ? target : form, k, modifiers);
}

void GameWindow::startGame() {
    click(form->BitBtn1);
    run();
}

void GameWindow::setDials(int a, int b, int c) {
    const std::pair<platform::PictureControl*, int> dials[] = {
        {form->Image1, a}, {form->Image2, b}, {form->Image3, c}};
    int32_t* digits[] = {&state.DialDigit1, &state.DialDigit2, &state.DialDigit3};
    for (int i = 0; i < 3; ++i) {
        // Ten presses go once round; a dial that has not got there by then takes no presses
        // (no game running), and the test fails instead of pressing forever.
        for (int n = 0; n < 10 && *digits[i] != dials[i].second; ++n) {
            press(dials[i].first);
        }
        if (*digits[i] != dials[i].second) {
            ADD_FAILURE() << "dial " << i + 1 << " never reached " << dials[i].second;
            return;
        }
    }
    run();
}

std::string GameWindow::shows(const platform::PictureControl* dial) const {
    const QImage image = dial->image();
    if (image.isNull()) {
        return "empty";
    }
    if (image == platform::ReadImageResource(QStringLiteral(":/form/plate.bmp"), "bmp")) {
        return "plate";
    }
    // Image equality includes the pixel format, so the dial's image is brought to the one
    // picture() uses.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    if (rgb == PictureFolder::picture(QStringLiteral("x"))) {
        return "x";
    }
    for (int d = 0; d < 10; ++d) {
        if (rgb == PictureFolder::picture(QStringLiteral("N%1").arg(d))) {
            return "N" + std::to_string(d);
        }
    }
    return "other";
}

std::vector<std::string> GameWindow::cuesSince(int64_t ms) const {
    std::vector<std::string> out;
    for (const auto& c : sound.played) {
        // Cue times are absolute: with a start of 500 and ms 200, a cue at 700 counts and one at
        // 699 does not.
        if (c.at - start_ >= ms) {
            out.push_back(c.file);
        }
    }
    return out;
}

std::vector<Cue> GameWindow::cueTimes() const {
    std::vector<Cue> out;
    for (const auto& c : sound.played) {
        out.push_back({c.at - start_, c.file});
    }
    return out;
}
