// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The dials, the access keys and a close, on the virtual clock.
#include "main/scenario.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace scenario;

// The left button steps up, the right one down and the middle one not at all, modulo 10: 12 left
// presses end at 2, and 11 right presses from 0 end at 9.
TEST_F(Scenario, DialsStepWithWrapAroundAndShowTheirDigit) {
    struct Case {
        Qt::MouseButton button;
        int presses;
        int digit;
        const char* shows;
    };
    const Case cases[] = {{Qt::LeftButton, 1, 1, "N1"},   {Qt::RightButton, 1, 9, "N9"},
                          {Qt::MiddleButton, 1, 0, "N0"}, {Qt::LeftButton, 10, 0, "N0"},
                          {Qt::RightButton, 10, 0, "N0"}, {Qt::LeftButton, 12, 2, "N2"},
                          {Qt::RightButton, 11, 9, "N9"}};
    for (const auto& c : cases) {
        w.startGame();
        w.setDials(1, 3, 4);
        w.click(f.BitBtn1); // win, so the next start resets the dials
        w.startGame();
        // Taken after the start, so that the cues and time of starting and winning do not count
        // towards the presses.
        const auto cues = w.sound.played.size();
        const int64_t t = w.elapsed();
        // Each press returns only when its laser pause is over, so the presses run one after
        // another and take 1000 ms each. The middle button sounds and waits as well, though the
        // digit stays.
        for (int i = 0; i < c.presses; ++i) {
            w.press(f.Image2, c.button);
        }
        EXPECT_EQ(w.state.DialDigit2, c.digit) << c.presses;
        EXPECT_EQ(w.shows(f.Image2), c.shows);
        EXPECT_EQ(w.sound.played.size(), cues + static_cast<size_t>(c.presses));
        EXPECT_EQ(w.sound.played.back().file, "laser.wav");
        EXPECT_EQ(w.elapsed() - t, 1000 * c.presses);
    }
}

// No game is started here, so the caption still has its initial text. An empty cue list shows that
// no press got as far as the laser.
TEST_F(Scenario, DialsAreInactiveWhileTheCaptionReadsStarten) {
    for (auto button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
        w.press(f.Image1, button);
        w.doubleClick(f.Image3, button);
    }
    EXPECT_TRUE(w.sound.played.empty());
    EXPECT_EQ(w.state.DialDigit1, 0);
    EXPECT_EQ(w.shows(f.Image1), "plate");
    EXPECT_EQ(w.shows(f.Image3), "plate");
}

TEST_F(Scenario, DoubleClickCountsAsTwoPresses) {
    w.startGame();
    const size_t before = w.sound.played.size();
    w.doubleClick(f.Image1, Qt::LeftButton);
    w.doubleClick(f.Image2, Qt::RightButton);
    w.doubleClick(f.Image3, Qt::MiddleButton);
    w.run();
    // Two steps up from 0 give 2, two steps down wrap through 9 to 8, and the middle button leaves
    // 0. Its two presses still count among the six lasers expected below.
    EXPECT_EQ(w.state.DialDigit1, 2);
    EXPECT_EQ(w.state.DialDigit2, 8);
    EXPECT_EQ(w.state.DialDigit3, 0);
    EXPECT_EQ(w.shows(f.Image3), "N0");
    const Files files = w.sound.files();
    EXPECT_EQ(Files(files.begin() + static_cast<long>(before), files.end()), Files(6, "laser.wav"));
}

TEST_F(Scenario, PressesInsideALaserPauseNestAndRestartTheCue) {
    w.startGame();
    const int64_t t = w.elapsed();
    // Both presses are scheduled before the first one is made, because that press runs its pause
    // inside the call and the clock reaches t + 300 and t + 600 there.
    w.at(t + 300, [&] { w.press(f.Image1); });
    w.at(t + 600, [&] { w.press(f.Image3, Qt::RightButton); });
    w.press(f.Image1);
    w.run();
    EXPECT_EQ(w.state.DialDigit1, 2);
    EXPECT_EQ(w.state.DialDigit3, 9);
    const auto times = w.cueTimes();
    const std::vector<Cue> tail(times.end() - 3, times.end());
    EXPECT_EQ(tail,
              (std::vector<Cue>{{t, "laser.wav"}, {t + 300, "laser.wav"}, {t + 600, "laser.wav"}}));
    // The last press starts at t + 600 and waits 1000 ms. The outer pauses are due at t + 1000 and
    // t + 1300 but can return only after the ones nested in them, so the total is 1600 ms and not
    // 3000.
    EXPECT_EQ(w.elapsed(), t + 1600) << "each press ends when its own pause is over";
    EXPECT_EQ(w.pump.maxPauseDepth(), 3);
}

TEST_F(Scenario, PictureIsReadAfreshAndAFailedLoadKeepsTheSteppedDigit) {
    w.startGame();
    w.press(f.Image1); // N1
    // The file for digit 2 now holds the picture of a 7, so a picture kept from an earlier load
    // could be told from a fresh read.
    w.pictures.write("N2.bmp", PictureFolder::picture("N7"));
    w.press(f.Image1);
    EXPECT_EQ(w.shows(f.Image1), "N7") << "the replaced file shows from the next press";

    w.pictures.remove("N3.bmp");
    const auto cues = w.sound.played.size();
    const int64_t t = w.elapsed();
    w.press(f.Image1);
    // The digit steps from 2 to 3 before the picture is loaded, and the failure does not take it
    // back; the next press therefore goes on to 4.
    EXPECT_EQ(w.state.DialDigit1, 3);
    EXPECT_EQ(w.shows(f.Image1), "N7") << "the dial keeps its former picture";
    EXPECT_EQ(w.sound.played.size(), cues) << "no laser after a failed load";
    EXPECT_EQ(w.elapsed(), t) << "and no pause";
    ASSERT_EQ(w.dialogs.shown.size(), 1u);
    EXPECT_EQ(w.dialogs.shown[0].kind, "error");
    EXPECT_EQ(w.dialogs.shown[0].text, QString::fromUtf8("Kann Datei N3.bmp nicht öffnen."));
    w.press(f.Image1);
    EXPECT_EQ(w.state.DialDigit1, 4);
    EXPECT_EQ(w.shows(f.Image1), "N4");
}

TEST_F(Scenario, BannerRowOverTheDialsTakesNoPress) {
    w.startGame();
    struct Case {
        platform::PictureControl* dial;
        int x, y;
        bool steps;
    };
    // Row 0 of each dial is row 88 of the banner, which lies above it from x = 152 to 392.
    const Case cases[] = {{f.Image1, 15, 0, true},  {f.Image1, 16, 0, false},
                          {f.Image2, 0, 0, false},  {f.Image2, 88, 0, false},
                          {f.Image3, 64, 0, false}, {f.Image3, 65, 0, true},
                          {f.Image2, 40, 1, true}};
    for (const auto& c : cases) {
        // The point is converted to the parent's coordinates so that childAt finds whichever
        // widget lies on top there. A click sent straight to the dial would reach it even beneath
        // the banner.
        const QPoint inCanvas = c.dial->geometry().topLeft() + QPoint(c.x, c.y);
        QWidget* canvas = c.dial->parentWidget();
        QWidget* target = canvas->childAt(inCanvas);
        // The sum is enough to notice a step of any dial, since one left press changes one digit
        // by +1, or by -9 when it wraps.
        const int32_t before = w.state.DialDigit1 + w.state.DialDigit2 + w.state.DialDigit3;
        ASSERT_NE(target, nullptr);
        // The click goes to the widget found, so the point is converted once more, into that
        // widget's own coordinates.
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(canvas, inCanvas));
        const int32_t after = w.state.DialDigit1 + w.state.DialDigit2 + w.state.DialDigit3;
        EXPECT_EQ(after != before, c.steps) << c.x << "," << c.y;
    }
}

TEST_F(Scenario, EnterAndAccessKeysWaitForTheMainLoopSpaceAndClicksDoNot) {
    // Outside a pause Enter presses the focused (default) button.
    w.key(Qt::Key_Return);
    w.run();
    EXPECT_EQ(w.caption(), Raten);
    w.setDials(5, 6, 7);
    const int64_t t = w.elapsed();
    // Gives Enter and Space a known target, and the check on Tab below a known starting point.
    f.BitBtn1->setFocus();
    // In the click pause of an R press: Tab, Enter, R and Alt+R do nothing, Space presses.
    w.at(t + 50, [&] { w.key(Qt::Key_Tab); });
    w.at(t + 100, [&] { w.key(Qt::Key_Return); });
    w.at(t + 150, [&] { w.key(Qt::Key_R); });
    w.at(t + 200, [&] { w.key(Qt::Key_R, Qt::AltModifier); });
    // Starts the guess whose 500 ms click pause the four keys above fall into. Had any of them
    // pressed the button, the counter would have gone past 2.
    w.key(Qt::Key_R);
    w.run();
    EXPECT_EQ(w.state.AttemptNo, 2) << "only the first R counted";
    EXPECT_EQ(QApplication::focusWidget(), f.BitBtn1) << "Tab waited for the main loop";

    w.at(w.elapsed() + 100, [&] { w.key(Qt::Key_Space); });
    // Scheduled 200 ms after the coming Enter, so it falls into the click pause as the Space does.
    w.at(w.elapsed() + 200, [&] { w.click(f.BitBtn1); });
    w.key(Qt::Key_Return);
    w.run();
    // Three guesses starting at attempt 2 leave the counter at 5, with the last of them scored as
    // Nr.4.
    EXPECT_EQ(w.state.AttemptNo, 5) << "Enter, then Space and a click nested in its pause";
    EXPECT_EQ(w.status(), "Versuch Nr.4  -> KRIMPO ! ( 567 -567 -567 -567 - )");
}

TEST_F(Scenario, AccessKeysOutsideAPause) {
    // The access key follows the caption: S works while it reads "&Starten", and R takes over once
    // the game has started.
    w.key(Qt::Key_S, Qt::AltModifier);
    w.run();
    EXPECT_EQ(w.caption(), Raten);
    w.setDials(5, 6, 7);
    w.key(Qt::Key_R); // lower case, no Alt
    w.run();
    EXPECT_EQ(w.state.AttemptNo, 2);
    w.key(Qt::Key_S); // not the access key while the caption reads "&Raten"
    w.run();
    EXPECT_EQ(w.state.AttemptNo, 2);
    f.BitBtn2->setFocus();
    w.key(Qt::Key_Return); // the focused help button takes Enter
    w.run();
    ASSERT_EQ(w.help.requests.size(), 1u);
    // The counter shows that Enter went to the focused button alone and did not also make a guess
    // through the default button.
    EXPECT_EQ(w.state.AttemptNo, 2);
}

TEST_F(Scenario, CloseDuringTheWinPauseEndsAfterTheHandler) {
    w.startGame();
    w.setDials(1, 3, 4);
    const int64_t t = w.elapsed();
    // -1 tells a probe that never ran from one that ran and saw no quit.
    int quitsDuringPause = -1;
    // The click pause takes the first 500 ms, so at t + 1000 the handler is already in its win
    // pause; the probe 100 ms later sees whether the close took effect at once.
    w.at(t + 1000, [&] { f.close(); });
    w.at(t + 1100, [&] { quitsDuringPause = w.quits; });
    w.click(f.BitBtn1);
    w.run();
    EXPECT_EQ(quitsDuringPause, 0);
    EXPECT_EQ(w.quits, 1);
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(w.elapsed(), t + 5500) << "the win pause ran to its end";
    // The end line and the caption show that the handler ran through to its last steps after the
    // pause, although a close was waiting.
    EXPECT_EQ(w.status(), EndLine);
    EXPECT_EQ(w.caption(), Starten);
}

} // namespace
