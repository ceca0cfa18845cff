// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The window as it opens, its picture loads and their errors, its scrolling, and the help and
// exit buttons, on the virtual clock.
#include "support/game_window.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using Files = std::vector<std::string>;

// Fixture that gives each test a fresh game window of its own, with its own clock, picture folder
// and recorded cues, boxes and help requests, so changes to the files or the state do not leak
// into the next test.
class Window : public ::testing::Test {
  protected:
    GameWindow w;
    // Must stay below w: members are initialised in the order of declaration, and this reference
    // is taken from the form that w holds.
    TForm1& f = *w.form;
};

TEST_F(Window, EveryControlSitsWhereTheDescriptionPutsIt) {
    struct Case {
        QWidget* control;
        QRect rect;
    };
    // Rectangles are x, y, width, height. Image5 covers rows 0 to 88 and the dials begin at row
    // 88, so the two share one row; the stacking test relies on that.
    const Case cases[] = {
        {f.Image1, {136, 88, 89, 121}},  {f.Image2, {232, 88, 89, 121}},
        {f.Image3, {328, 88, 89, 121}},  {f.Image4, {16, 0, 105, 249}},
        {f.Image5, {152, 0, 241, 89}},   {f.BitBtn1, {144, 216, 75, 25}},
        {f.BitBtn2, {240, 216, 75, 25}}, {f.BitBtn3, {336, 216, 75, 25}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.control->geometry(), c.rect) << c.control->objectName().toStdString();
    }
    EXPECT_EQ(f.size(), QSize(435, 273));
    // The status bar ends flush with the window: 254 + 19 = 273.
    EXPECT_EQ(f.StatusBar1->geometry(), QRect(0, 254, 435, 19));
    // The leading space belongs to the window title; the program's title and the icon text have
    // none.
    EXPECT_EQ(f.windowTitle(), " Krimpo Version 1.0");
    EXPECT_FALSE(f.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(f.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_EQ(f.font().pixelSize(), 11);
    for (auto* dial : {f.Image1, f.Image2, f.Image3}) {
        EXPECT_EQ(dial->cursor().shape(), Qt::CrossCursor);
    }
}

TEST_F(Window, OpensCentredWithAThirteenPixelLine) {
    // The available geometry leaves out panels and docks. The tolerance of 8 is the horizontal and
    // vertical offsets added together.
    const QRect screen = f.screen()->availableGeometry();
    // The frame belongs to the window manager; the client area must sit in the middle.
    EXPECT_LE((f.geometry().center() - screen.center()).manhattanLength(), 8);
    // In the program's font also where the machine prefers another (window_test runs so).
    EXPECT_EQ(QFontInfo(f.font()).family(), "DejaVu Sans");
    EXPECT_EQ(QFontMetrics(f.font()).height(), 13) << QFontInfo(f.font()).family().toStdString();
}

TEST_F(Window, StackingPutsTheBannerOverTheDialsAndButtonsOverPictures) {
    QWidget* canvas = f.Image1->parentWidget();
    // Row 88 is the last of Image5 (0 + 89 - 1) and the first of Image1, so this point lies in
    // both and shows which is on top. One row further down the dial is alone.
    EXPECT_EQ(canvas->childAt(200, 88), f.Image5);
    EXPECT_EQ(canvas->childAt(200, 89), f.Image1);
    EXPECT_EQ(canvas->childAt(150, 220), f.BitBtn1);
}

TEST_F(Window, OpensWithPlatesCreditLineAndFocusOnStarten) {
    for (auto* dial : {f.Image1, f.Image2, f.Image3}) {
        EXPECT_EQ(w.shows(dial), "plate");
    }
    EXPECT_TRUE(f.StatusBar1->text().startsWith("Krimpo - ein kleines Zahlenratespiel"));
    EXPECT_EQ(QApplication::focusWidget(), f.BitBtn1);
    EXPECT_EQ(f.BitBtn1->text(), "&Starten");
    EXPECT_EQ(f.BitBtn2->text(), "&Hilfe");
    EXPECT_EQ(f.BitBtn3->text(), "&Exit");
    // Tab goes round the three buttons.
    for (QWidget* next : {static_cast<QWidget*>(f.BitBtn2), static_cast<QWidget*>(f.BitBtn3),
                          static_cast<QWidget*>(f.BitBtn1)}) {
        w.key(Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next);
    }
    // The three tabs have brought the focus full circle to BitBtn1, so Return acts on it and
    // starts the game.
    w.key(Qt::Key_Return);
    w.run();
    EXPECT_EQ(w.caption(), "&Raten");
}

// The description's button settings reach the buttons through their Designer properties, and
// a caption set by the description registers no shortcut either.
TEST_F(Window, TheDescriptionSetsUpTheButtons) {
    EXPECT_EQ(f.BitBtn1->accessKey(), QChar(u'S'));
    EXPECT_TRUE(f.BitBtn1->isDefault());
    EXPECT_EQ(f.BitBtn1->numGlyphs(), 2);
    EXPECT_EQ(f.BitBtn1->margin(), 5);
    EXPECT_EQ(f.BitBtn1->spacing(), 5);
    EXPECT_EQ(f.BitBtn2->kind(), platform::BitmapButton::Help);
    EXPECT_FALSE(f.BitBtn2->isDefault());
    EXPECT_EQ(f.BitBtn3->numGlyphs(), 2);
    for (auto* button : {f.BitBtn1, f.BitBtn2, f.BitBtn3}) {
        // Qt's buttons normally turn an "&S" in their text into an Alt+S shortcut. An empty
        // sequence shows that this does not happen here, although the access key is still known.
        EXPECT_TRUE(button->shortcut().isEmpty()) << button->objectName().toStdString();
    }
}

// Each case breaks N1.bmp in another way while the dial shows N0, then steps the dial onto it. The
// file is repaired and the dial stepped back at the end, so the cases do not depend on each other.
TEST_F(Window, PictureFaultsShowTheErrorBoxAndKeepTheDial) {
    struct Case {
        const char* what;
        QByteArray bytes; // empty with missing = true means no file at all
        bool missing;
        const char* box;
    };
    const Case cases[] = {
        {"missing", {}, true, "Kann Datei N1.bmp nicht öffnen."},
        {"too short", "BM\x01\x02\x03", false, "Stream-Read-Fehler ."},
        {"text file", QByteArray(200, 'a'), false, "Bitmap ist ungültig."},
        {"huge header",
         [] {
             // A bare BMP header and no pixels: 14 bytes of file header plus 40 of info header
             // make 54. The fields left at zero stay that way.
             QByteArray b(54, 0);
             b[0] = 'B';
             b[1] = 'M';
             b[14] = 40;
             // 100000 x 100000 pixels at 4 bytes each would take 40,000,000,000 bytes, more than
             // 32 bits can count. Width goes to offset 18 and height to 22.
             const int32_t side = 100000;
             memcpy(b.data() + 18, &side, 4);
             memcpy(b.data() + 22, &side, 4);
             b[26] = 1;
             b[28] = 32;
             return b;
         }(),
         false, "Bitmap ist ungültig."},
    };
    w.startGame();
    for (const auto& c : cases) {
        // Stepping up and back puts N0 on the dial. Without it the first case would find the
        // picture left by the start, and the check for N0 below could not hold.
        w.press(f.Image1);                  // shows N1 and steps to 1
        w.press(f.Image1, Qt::RightButton); // back to 0, shows N0
        if (c.missing) {
            w.pictures.remove("N1.bmp");
        } else {
            w.pictures.writeBytes("N1.bmp", c.bytes);
        }
        // The list of boxes grows over all the cases, so each one compares with the count just
        // before its own press.
        const auto boxes = w.dialogs.shown.size();
        w.press(f.Image1);
        ASSERT_EQ(w.dialogs.shown.size(), boxes + 1) << c.what;
        EXPECT_EQ(w.dialogs.shown.back().kind, "error");
        EXPECT_EQ(w.dialogs.shown.back().text, QString::fromUtf8(c.box)) << c.what;
        EXPECT_EQ(w.shows(f.Image1), "N0") << c.what;
        // The digit has stepped to 1 although the picture is still N0: the failed load does not
        // take the step back.
        EXPECT_EQ(w.state.DialDigit1, 1);
        // The right press takes the digit from 1 back to 0, ready for the next case.
        w.pictures.write("N1.bmp", PictureFolder::picture("N1"));
        w.press(f.Image1, Qt::RightButton);
    }
}

TEST_F(Window, PicturesOfAnySizeSitTopLeftAndAreClipped) {
    // A dial is 89 x 121, so 40 x 40 leaves a margin to the right and below, and 120 x 150 sticks
    // out in both directions.
    QImage small(40, 40, QImage::Format_RGB32);
    small.fill(Qt::blue);
    QImage large(120, 150, QImage::Format_RGB32);
    large.fill(Qt::red);
    w.pictures.write("N1.bmp", small);
    w.pictures.write("N2.bmp", large);
    w.pictures.writeBytes("N3.bmp", {});
    w.startGame();
    w.press(f.Image1);
    w.press(f.Image2);
    w.press(f.Image2);
    // The third dial passes through N1 and N2 before it reaches the 0-byte N3, so the large red
    // picture must be gone from it afterwards.
    w.press(f.Image3);
    w.press(f.Image3);
    w.press(f.Image3);
    EXPECT_TRUE(w.dialogs.shown.empty()) << "a 0-byte picture is no error";
    EXPECT_EQ(w.shows(f.Image3), "empty");
    const QImage shot = f.grab().toImage();
    const QPoint d1 = f.Image1->mapTo(&f, QPoint(0, 0));
    const QPoint d2 = f.Image2->mapTo(&f, QPoint(0, 0));
    const QPoint d3 = f.Image3->mapTo(&f, QPoint(0, 0));
    const QColor yellow(255, 255, 0);
    // The last blue pixel is at 39, 39. Column 40 and row 40 are the first outside the picture and
    // already show the background.
    EXPECT_EQ(shot.pixelColor(d1 + QPoint(39, 39)), QColor(Qt::blue));
    EXPECT_EQ(shot.pixelColor(d1 + QPoint(40, 10)), yellow);
    EXPECT_EQ(shot.pixelColor(d1 + QPoint(10, 40)), yellow);
    // The last pixel inside the dial, counted from 0: 89 - 1 and 121 - 1.
    EXPECT_EQ(shot.pixelColor(d2 + QPoint(88, 120)), QColor(Qt::red));
    // Clipped at 89 x 121: right of the dial lies the window's yellow, below it the button row.
    EXPECT_EQ(shot.pixelColor(d2 + QPoint(90, 60)), yellow);
    // Row 88 + 122 = 210 falls between the dial's last row, 208, and the buttons, which begin at
    // 216, so nothing but background can be there.
    EXPECT_EQ(shot.pixelColor(d2 + QPoint(40, 122)), yellow);
    EXPECT_EQ(shot.pixelColor(d3 + QPoint(40, 60)), yellow);
}

// The start loads x.bmp partway through its handler. What was done before the failing load stays
// done, and what would follow it is skipped.
TEST_F(Window, MissingBlankPictureStopsTheStartAfterTheFirstCue) {
    w.pictures.remove("x.bmp");
    w.click(f.BitBtn1);
    w.run();
    ASSERT_EQ(w.dialogs.shown.size(), 1u);
    EXPECT_EQ(w.dialogs.shown[0].text, QString::fromUtf8("Kann Datei x.bmp nicht öffnen."));
    // Both cues were played, and the caption changed, before the load failed.
    EXPECT_EQ(w.cuesSince(), (Files{"hotclik.wav", "next.wav"}));
    EXPECT_EQ(w.caption(), "&Raten");
    for (auto* dial : {f.Image1, f.Image2, f.Image3}) {
        EXPECT_EQ(w.shows(dial), "plate");
    }
    EXPECT_EQ(w.state.AttemptNo, 0) << "the reset never ran";
    EXPECT_TRUE(f.StatusBar1->text().startsWith("Krimpo - ein kleines"));
    // The game runs on from attempt 0.
    w.pictures.write("x.bmp", PictureFolder::picture("x"));
    w.setDials(5, 6, 7);
    w.click(f.BitBtn1);
    EXPECT_EQ(w.status(), "Versuch Nr.0  -> KRIMPO ! ( 567 - )");
}

TEST_F(Window, ScrollBarsAppearOnlyWhenTheContentsDoNotFit) {
    auto* area = f.findChild<QScrollArea*>();
    ASSERT_NE(area, nullptr);
    // -1: either, since one bar takes room from the other direction.
    struct Case {
        QSize size;
        int horizontal, vertical;
    };
    // The contents reach to x = 328 + 89 = 417 and y = 249; with the 19 rows of the status bar
    // that makes 417 x 268 the smallest window without bars. 416 and 267 are each one pixel short.
    const Case cases[] = {{{435, 273}, 0, 0},  {{417, 268}, 0, 0}, {{416, 273}, 1, -1},
                          {{435, 267}, -1, 1}, {{300, 200}, 1, 1}, {{700, 500}, 0, 0}};
    for (const auto& c : cases) {
        f.resize(c.size);
        // Lets the layout and the scroll area react to the new size before the bars are looked at.
        QCoreApplication::processEvents();
        if (c.horizontal >= 0) {
            EXPECT_EQ(area->horizontalScrollBar()->isVisible(), c.horizontal == 1)
                << c.size.width();
        }
        if (c.vertical >= 0) {
            EXPECT_EQ(area->verticalScrollBar()->isVisible(), c.vertical == 1) << c.size.height();
        }
        // The status bar follows the window's size and stays at its bottom edge, whether or not
        // the contents scroll.
        EXPECT_EQ(f.StatusBar1->geometry(), QRect(0, c.size.height() - 19, c.size.width(), 19));
    }
}

TEST_F(Window, StartUpNamesTheProgramItsHelpFileAndItsMainWindow) {
    EXPECT_EQ(w.programInfo.title(), "Krimpo Version 1.0"); // the error box's title
    EXPECT_EQ(f.windowIconText(), "Krimpo Version 1.0");    // the taskbar's name
    // Holds until the help button is pressed, which puts another file name here; see the next
    // test.
    EXPECT_EQ(w.programInfo.helpFile(), "krimpo.hlp");
    EXPECT_EQ(w.programInfo.mainWindow(), &f);
}

TEST_F(Window, HelpButtonAsksForTopicOneOfTheGameHelp) {
    w.click(f.BitBtn2);
    w.click(f.BitBtn2);
    ASSERT_EQ(w.help.requests.size(), 2u);
    for (const auto& r : w.help.requests) {
        EXPECT_EQ(r.owner, &f);
        EXPECT_EQ(r.file, "game.HLP");
        EXPECT_EQ(r.command, platform::HelpContext);
        EXPECT_EQ(r.data, 1);
    }
    // Each press pauses 300 ms after its cue before it asks for help. The second press begins when
    // the first is done, at 300, and so asks at 600.
    EXPECT_EQ(w.since(w.help.requests[0].at), 300);
    EXPECT_EQ(w.since(w.help.requests[1].at), 600);
    EXPECT_EQ(w.cuesSince(), (Files{"hotclik.wav", "hotclik.wav"}));
    EXPECT_EQ(w.programInfo.helpFile(), "game.HLP");
}

TEST_F(Window, ExitButtonClosesAfterItsTwoCues) {
    bool visibleBeforeQuit = false;
    // Set up before the click, because the clock runs on during the handler. 2499 is one
    // millisecond before the expected end: 500 after the first cue and 2000 after the second.
    w.at(2499, [&] { visibleBeforeQuit = f.isVisible() && w.quits == 0; });
    w.click(f.BitBtn3);
    w.run();
    EXPECT_EQ(w.cueTimes(), (std::vector<Cue>{{0, "hotclik.wav"}, {500, "exit.wav"}}));
    EXPECT_EQ(w.elapsed(), 2500);
    EXPECT_TRUE(visibleBeforeQuit);
    EXPECT_EQ(w.quits, 1);
}

// The second press arrives at 1000, inside the first one's last pause, which was due to end at
// 2500. The nested handler needs 500 + 2000 ms and returns at 3500; the outer one can go on only
// then, and the program quits once.
TEST_F(Window, SecondExitPressRunsNestedAndTheProgramEndsAfterTheFirst) {
    w.at(1000, [&] { w.click(f.BitBtn3); });
    w.click(f.BitBtn3);
    w.run();
    EXPECT_EQ(
        w.cueTimes(),
        (std::vector<Cue>{
            {0, "hotclik.wav"}, {500, "exit.wav"}, {1000, "hotclik.wav"}, {1500, "exit.wav"}}));
    EXPECT_EQ(w.elapsed(), 3500);
    EXPECT_EQ(w.quits, 1);
}

// With no handler on the stack there is no pause to wait for, so the quit is counted without
// running the clock.
TEST_F(Window, CloseOutsideAnyHandlerEndsAtOnceAndSilently) {
    f.close();
    EXPECT_EQ(w.quits, 1);
    EXPECT_TRUE(w.sound.played.empty());
}

TEST_F(Window, ErrorInANestedHandlerEndsOnlyThatHandler) {
    w.startGame();
    w.pictures.remove("N1.bmp");
    // Starting the game has already used up clock time, so the times below are measured from here.
    const int64_t t = w.elapsed();
    w.at(t + 200, [&] { w.press(f.Image2); }); // fails: N1.bmp is missing
    // A right press steps down, and from 0 that wraps to 9.
    w.press(f.Image3, Qt::RightButton);        // N9, its pause goes on after the box
    w.run();
    ASSERT_EQ(w.dialogs.shown.size(), 1u);
    EXPECT_EQ(w.since(w.dialogs.shown[0].at), t + 200);
    EXPECT_EQ(w.shows(f.Image3), "N9");
    EXPECT_EQ(w.state.DialDigit2, 1);
    // The outer pause keeps its full 1000 ms: the error at t + 200 neither cuts it short nor
    // lengthens it.
    EXPECT_EQ(w.elapsed(), t + 1000);
}

} // namespace
