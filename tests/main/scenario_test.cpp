// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Whole games on the virtual clock: every cue, caption, status line, box and dial picture,
// including the presses that land inside another handler's pause.
#include "support/game_window.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

using Files = std::vector<std::string>;

const QString Starten = "&Starten";
const QString Raten = "&Raten";
const QString Greeting =
    QString::fromUtf8("Okay - ich habe mir eine Zahl ausgedacht - nun rate mal schön ...");
const QString EndLine = QString::fromUtf8("Neues Spiel - Neues Glück ?");
const QString Duplicate = QString::fromUtf8(
    "Oh - vergaß ich zu erwähnen,\rdas meine ausgedachte Zahl\rkeine gleichen Ziffern hat ?");
const QString LeadingZero = QString::fromUtf8(
    "Oh - vergaß ich zu erwähnen,\rdas meine ausgedachte Zahl\rnicht mit einer NULL beginnt ?");

class Scenario : public ::testing::Test {
  protected:
    GameWindow w;
    TForm1& f = *w.form;
};

TEST_F(Scenario, StartPlaysTheAnimationThenGreets) {
    EXPECT_EQ(w.shows(f.Image1), "plate");
    w.click(f.BitBtn1);
    w.run();
    EXPECT_EQ(w.cueTimes(), (std::vector<Cue>{{0, "hotclik.wav"},
                                              {503, "next.wav"},
                                              {1003, "next.wav"},
                                              {1503, "next.wav"},
                                              {2003, "saloon.wav"}}));
    EXPECT_EQ(w.caption(), Raten);
    EXPECT_EQ(w.status(), Greeting);
    for (auto* dial : {f.Image1, f.Image2, f.Image3}) {
        EXPECT_EQ(w.shows(dial), "x");
    }
    EXPECT_EQ(w.state.SecretNumber, 134);
    EXPECT_EQ(w.state.AttemptNo, 1);
}

TEST_F(Scenario, AnimationStepsShowOneBlankDialAtATime) {
    std::vector<std::string> seen;
    for (int64_t t : {600, 1100, 1600}) {
        w.at(t, [&] {
            seen.push_back(w.shows(f.Image1) + w.shows(f.Image2) + w.shows(f.Image3));
            seen.push_back(w.status().toStdString().substr(0, 6));
        });
    }
    w.click(f.BitBtn1);
    w.run();
    EXPECT_EQ(seen, (Files{"xplateplate", "Krimpo", "xxplate", "Krimpo", "xxx", "Krimpo"}));
}

TEST_F(Scenario, WholeWonGame) {
    w.startGame();
    w.setDials(1, 2, 3);
    const int64_t before = w.elapsed();
    w.click(f.BitBtn1);
    EXPECT_EQ(w.status(), "Versuch Nr.1  -> Fermi Pico  ( 123 - )");
    w.setDials(1, 3, 4);
    EXPECT_EQ(w.shows(f.Image1), "N1");
    EXPECT_EQ(w.shows(f.Image2), "N3");
    EXPECT_EQ(w.shows(f.Image3), "N4");
    const int64_t win = w.elapsed();
    w.at(win + 4999, [&] {
        EXPECT_EQ(w.status(), "Versuch Nr.2  -> Fermi Fermi Fermi  ( 123 -134 - )");
        EXPECT_EQ(w.caption(), Raten);
    });
    w.click(f.BitBtn1);
    EXPECT_EQ(w.elapsed() - win, 5500);
    EXPECT_EQ(w.status(), EndLine);
    EXPECT_EQ(w.caption(), Starten);
    EXPECT_EQ(w.cuesSince(win), (Files{"hotclik.wav", "hiscore.wav"}));
    EXPECT_TRUE(w.dialogs.shown.empty());
    EXPECT_GT(win, before);
    // The dials are inactive now.
    const auto cues = w.sound.played.size();
    w.press(f.Image1);
    EXPECT_EQ(w.sound.played.size(), cues);
    EXPECT_EQ(w.state.DialDigit1, 1);
    EXPECT_EQ(w.shows(f.Image1), "N1");
}

TEST_F(Scenario, WholeLostGameNamesTheSecret) {
    w.startGame();
    const int guesses[9][3] = {{1, 2, 3}, {1, 2, 5}, {1, 2, 6}, {1, 2, 7}, {1, 2, 8},
                               {1, 2, 9}, {1, 3, 2}, {1, 3, 5}, {5, 6, 7}};
    for (const auto& g : guesses) {
        w.setDials(g[0], g[1], g[2]);
        w.click(f.BitBtn1);
    }
    ASSERT_EQ(w.dialogs.shown.size(), 1u);
    const Box& box = w.dialogs.shown[0];
    EXPECT_EQ(box.kind, "information");
    EXPECT_EQ(box.text, QString::fromUtf8("9 Versuche - was soll das !\rMeine Zahl war die 134 !"));
    // The ninth status line stays behind the open box.
    EXPECT_EQ(box.statusBehind, "Versuch Nr.9  -> KRIMPO ! ( 123 -125 -126 -127 -128 -129 -132 "
                                "-135 -567 - )");
    EXPECT_EQ(w.status(), EndLine);
    EXPECT_EQ(w.caption(), Starten);
    const Files files = w.sound.files();
    const Files tail(files.end() - 3, files.end());
    EXPECT_EQ(tail, (Files{"hotclik.wav", "boo.wav", "saloon.wav"}));
}

TEST_F(Scenario, RejectionsCostNoAttempt) {
    struct Case {
        int a, b, c;
        const QString* message;
    };
    const Case cases[] = {{0, 0, 0, &Duplicate},
                          {0, 0, 5, &Duplicate},
                          {3, 5, 3, &Duplicate},
                          {0, 1, 2, &LeadingZero}};
    w.startGame();
    w.setDials(1, 2, 3);
    w.click(f.BitBtn1);
    const QString line = w.status();
    for (const auto& c : cases) {
        w.setDials(c.a, c.b, c.c);
        const auto boxes = w.dialogs.shown.size();
        const auto cue = w.sound.played.size();
        w.click(f.BitBtn1);
        ASSERT_EQ(w.dialogs.shown.size(), boxes + 1);
        EXPECT_EQ(w.dialogs.shown.back().text, *c.message);
        EXPECT_EQ(w.dialogs.shown.back().kind, "information");
        const Files files = w.sound.files();
        EXPECT_EQ(Files(files.begin() + static_cast<long>(cue), files.end()),
                  (Files{"hotclik.wav", "error.wav"}));
        EXPECT_EQ(w.status(), line);
        EXPECT_EQ(w.caption(), Raten);
        EXPECT_EQ(w.state.AttemptNo, 2);
    }
    w.setDials(1, 2, 0); // valid: a 0 only on the left dial is refused
    w.click(f.BitBtn1);
    EXPECT_EQ(w.status(), "Versuch Nr.2  -> Fermi  ( 123 -120 - )");
}

// Concurrency 1: a second press inside the click pause of "&Starten".
TEST_F(Scenario, DoubleClickOnStartenGivesOneGameAndOneDuplicateBox) {
    w.at(100, [&] { w.click(f.BitBtn1); });
    w.click(f.BitBtn1);
    w.run();
    ASSERT_EQ(w.dialogs.shown.size(), 1u);
    EXPECT_EQ(w.dialogs.shown[0].text, Duplicate);
    EXPECT_EQ(w.since(w.dialogs.shown[0].at), 2103); // after the nested start's greeting
    EXPECT_EQ(w.cuesSince(), (Files{"hotclik.wav", "hotclik.wav", "next.wav", "next.wav",
                                    "next.wav", "saloon.wav", "error.wav"}));
    EXPECT_EQ(w.caption(), Raten);
    EXPECT_EQ(w.status(), Greeting);
}

// Concurrency 2: a press inside the short pauses of the draw.
TEST_F(Scenario, PressDuringTheDrawRunsTheStartTwice) {
    w.at(501, [&] { w.click(f.BitBtn1); }); // falls into the 1 ms pause after the first digit
    w.click(f.BitBtn1);
    w.run();
    const Files cues = w.cuesSince();
    EXPECT_EQ(std::count(cues.begin(), cues.end(), "next.wav"), 6);
    EXPECT_EQ(std::count(cues.begin(), cues.end(), "saloon.wav"), 2);
    EXPECT_TRUE(w.dialogs.shown.empty());
    EXPECT_EQ(w.caption(), Raten);
    EXPECT_EQ(w.state.AttemptNo, 1);
}

// Concurrency 3: a guess inside the start animation.
TEST_F(Scenario, GuessDuringTheAnimation) {
    // Untouched dials: the duplicate box, then the start goes on.
    w.at(700, [&] { w.click(f.BitBtn1); });
    w.click(f.BitBtn1);
    w.run();
    ASSERT_EQ(w.dialogs.shown.size(), 1u);
    EXPECT_EQ(w.dialogs.shown[0].text, Duplicate);
    EXPECT_EQ(w.status(), Greeting);
    EXPECT_EQ(w.caption(), Raten);
}

// Schedules one press per input, 100 ms apart, from the given time; returns the time after.
int64_t PressesFrom(GameWindow& w, int64_t t, platform::PictureControl* dial, int count) {
    for (int i = 0; i < count; ++i, t += 100) {
        w.at(t, [&w, dial] { w.press(dial); });
    }
    return t;
}

TEST_F(Scenario, ValidGuessDuringTheAnimationLeavesNoTraceUnlessItEnds) {
    w.startGame();
    w.setDials(5, 6, 7);
    w.click(f.BitBtn1);
    w.setDials(1, 3, 4);
    w.click(f.BitBtn1); // won at attempt 2
    ASSERT_EQ(w.caption(), Starten);

    // Second game, secret 134 again: dials set to 1,3,5 and guessed during the animation.
    const int64_t t = w.elapsed();
    int64_t next = PressesFrom(w, t + 600, f.Image1, 1);
    next = PressesFrom(w, next, f.Image2, 3);
    next = PressesFrom(w, next, f.Image3, 5);
    QString nestedLine;
    w.at(next, [&] { w.click(f.BitBtn1); });
    w.at(next + 600, [&] { nestedLine = w.status(); });
    w.click(f.BitBtn1);
    w.run();
    EXPECT_EQ(nestedLine, "Versuch Nr.3  -> Fermi Fermi  ( 567 -134 -135 - )");
    EXPECT_EQ(w.state.AttemptNo, 1);
    for (int32_t entry : w.state.GuessHistory) {
        EXPECT_EQ(entry, game::EmptyEntry);
    }
    EXPECT_EQ(w.status(), Greeting);
    EXPECT_EQ(w.caption(), Raten);
    // Dial 1 had its blank before the presses; dials 2 and 3 got theirs after.
    EXPECT_EQ(w.shows(f.Image1), "N1");
    EXPECT_EQ(w.shows(f.Image2), "x");
    EXPECT_EQ(w.shows(f.Image3), "x");
    EXPECT_EQ(w.state.DialDigit3, 5);
}

TEST_F(Scenario, MissDuringTheAnimationThatMakesTenLosesAndNamesTheNewSecret) {
    w.secrets.digits = {1, 3, 4, 2, 5, 6};
    w.startGame();
    for (int i = 0; i < 7; ++i) {
        w.setDials(5, 6, 7);
        w.click(f.BitBtn1);
    }
    w.setDials(1, 3, 4);
    w.click(f.BitBtn1); // won at attempt 8
    ASSERT_EQ(w.state.AttemptNo, 9);

    const int64_t t = w.elapsed();
    int64_t next = PressesFrom(w, t + 600, f.Image1, 1);
    next = PressesFrom(w, next, f.Image2, 2);
    next = PressesFrom(w, next, f.Image3, 3);
    w.at(next, [&] { w.click(f.BitBtn1); });
    w.click(f.BitBtn1);
    w.run();
    ASSERT_EQ(w.dialogs.shown.size(), 1u);
    EXPECT_EQ(w.dialogs.shown[0].text,
              QString::fromUtf8("9 Versuche - was soll das !\rMeine Zahl war die 256 !"));
    EXPECT_EQ(w.caption(), Starten) << "the loss ended the game although the start ran on";
    EXPECT_EQ(w.status(), Greeting);
    EXPECT_EQ(w.cuesSince(t).back(), "saloon.wav");
}

TEST_F(Scenario, WinDuringTheAnimationEndsTheGameButTheStartRunsOn) {
    w.startGame();
    w.setDials(1, 3, 4);
    w.click(f.BitBtn1);
    ASSERT_EQ(w.caption(), Starten);
    // The second game has the same secret; the right guess is set and sent during its start.
    const int64_t s = w.elapsed();
    int64_t next = PressesFrom(w, s + 600, f.Image1, 1);
    next = PressesFrom(w, next, f.Image2, 3);
    next = PressesFrom(w, next, f.Image3, 4);
    w.at(next, [&] { w.click(f.BitBtn1); });
    w.click(f.BitBtn1);
    w.run();
    const Files cues = w.cuesSince(s);
    EXPECT_NE(std::find(cues.begin(), cues.end(), "hiscore.wav"), cues.end());
    EXPECT_EQ(cues.back(), "saloon.wav");
    EXPECT_EQ(w.caption(), Starten) << "the nested win set the caption; the start ran to its end";
    EXPECT_EQ(w.status(), Greeting);
}

// Concurrency 4: a second press inside the click pause of "&Raten" scores twice.
TEST_F(Scenario, SecondPressInTheClickPauseScoresTwice) {
    w.startGame();
    w.setDials(5, 6, 7);
    const int64_t t = w.elapsed();
    w.at(t + 200, [&] { w.click(f.BitBtn1); });
    w.click(f.BitBtn1);
    w.run();
    EXPECT_EQ(w.status(), "Versuch Nr.2  -> KRIMPO ! ( 567 -567 - )");
    EXPECT_EQ(w.state.AttemptNo, 3);
}

TEST_F(Scenario, NestedPressThatEndsTheGameLetsTheWaitingPressStartANewOne) {
    w.startGame();
    w.setDials(1, 3, 4);
    const int64_t t = w.elapsed();
    w.at(t + 200, [&] { w.click(f.BitBtn1); });
    w.click(f.BitBtn1);
    w.run();
    const Files cues = w.cuesSince(t);
    EXPECT_EQ(cues, (Files{"hotclik.wav", "hotclik.wav", "hiscore.wav", "next.wav", "next.wav",
                           "next.wav", "saloon.wav"}));
    EXPECT_EQ(w.caption(), Raten);
    EXPECT_EQ(w.status(), Greeting);
}

// Concurrency 5: a press inside the win pause scores again and cuts "hiscore" off.
TEST_F(Scenario, PressInTheWinPauseWinsAgain) {
    w.startGame();
    w.setDials(1, 3, 4);
    const int64_t t = w.elapsed();
    std::vector<QString> statuses;
    w.at(t + 2000, [&] { w.click(f.BitBtn1); });
    w.at(t + 2600, [&] { statuses.push_back(w.status()); });
    w.click(f.BitBtn1);
    w.run();
    EXPECT_EQ(statuses,
              (std::vector<QString>{"Versuch Nr.2  -> Fermi Fermi Fermi  ( 134 -134 - )"}));
    EXPECT_EQ(w.cueTimes().back().file, "hiscore.wav");
    const auto times = w.cueTimes();
    const std::vector<Cue> tail(times.end() - 3, times.end());
    EXPECT_EQ(tail,
              (std::vector<Cue>{
                  {t + 500, "hiscore.wav"}, {t + 2000, "hotclik.wav"}, {t + 2500, "hiscore.wav"}}));
    EXPECT_EQ(w.elapsed(), t + 7500) << "the outer win pause ends once the nested one returns";
    EXPECT_EQ(w.status(), EndLine);
    EXPECT_EQ(w.caption(), Starten);
}

TEST_F(Scenario, DialPressInTheWinPauseCutsHiscoreOff) {
    w.startGame();
    w.setDials(1, 3, 4);
    const int64_t t = w.elapsed();
    w.at(t + 1000, [&] { w.press(f.Image2); });
    w.click(f.BitBtn1);
    w.run();
    const auto times = w.cueTimes();
    EXPECT_EQ(times.back(), (Cue{t + 1000, "laser.wav"}));
    EXPECT_EQ(w.state.DialDigit2, 4);
    EXPECT_EQ(w.shows(f.Image2), "N4");
    EXPECT_EQ(w.caption(), Starten);
}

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
        const auto cues = w.sound.played.size();
        const int64_t t = w.elapsed();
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
    EXPECT_EQ(w.elapsed(), t + 1600) << "each press ends when its own pause is over";
    EXPECT_EQ(w.pump.maxPauseDepth(), 3);
}

TEST_F(Scenario, PictureIsReadAfreshAndAFailedLoadKeepsTheSteppedDigit) {
    w.startGame();
    w.press(f.Image1); // N1
    w.pictures.write("N2.bmp", PictureFolder::picture("N7"));
    w.press(f.Image1);
    EXPECT_EQ(w.shows(f.Image1), "N7") << "the replaced file shows from the next press";

    w.pictures.remove("N3.bmp");
    const auto cues = w.sound.played.size();
    const int64_t t = w.elapsed();
    w.press(f.Image1);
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
        const QPoint inCanvas = c.dial->geometry().topLeft() + QPoint(c.x, c.y);
        QWidget* canvas = c.dial->parentWidget();
        QWidget* target = canvas->childAt(inCanvas);
        const int32_t before = w.state.DialDigit1 + w.state.DialDigit2 + w.state.DialDigit3;
        ASSERT_NE(target, nullptr);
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
    f.BitBtn1->setFocus();
    // In the click pause of an R press: Tab, Enter, R and Alt+R do nothing, Space presses.
    w.at(t + 50, [&] { w.key(Qt::Key_Tab); });
    w.at(t + 100, [&] { w.key(Qt::Key_Return); });
    w.at(t + 150, [&] { w.key(Qt::Key_R); });
    w.at(t + 200, [&] { w.key(Qt::Key_R, Qt::AltModifier); });
    w.key(Qt::Key_R);
    w.run();
    EXPECT_EQ(w.state.AttemptNo, 2) << "only the first R counted";
    EXPECT_EQ(QApplication::focusWidget(), f.BitBtn1) << "Tab waited for the main loop";

    w.at(w.elapsed() + 100, [&] { w.key(Qt::Key_Space); });
    w.at(w.elapsed() + 200, [&] { w.click(f.BitBtn1); });
    w.key(Qt::Key_Return);
    w.run();
    EXPECT_EQ(w.state.AttemptNo, 5) << "Enter, then Space and a click nested in its pause";
    EXPECT_EQ(w.status(), "Versuch Nr.4  -> KRIMPO ! ( 567 -567 -567 -567 - )");
}

TEST_F(Scenario, AccessKeysOutsideAPause) {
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
    EXPECT_EQ(w.state.AttemptNo, 2);
}

TEST_F(Scenario, CloseDuringTheWinPauseEndsAfterTheHandler) {
    w.startGame();
    w.setDials(1, 3, 4);
    const int64_t t = w.elapsed();
    int quitsDuringPause = -1;
    w.at(t + 1000, [&] { f.close(); });
    w.at(t + 1100, [&] { quitsDuringPause = w.quits; });
    w.click(f.BitBtn1);
    w.run();
    EXPECT_EQ(quitsDuringPause, 0);
    EXPECT_EQ(w.quits, 1);
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(w.elapsed(), t + 5500) << "the win pause ran to its end";
    EXPECT_EQ(w.status(), EndLine);
    EXPECT_EQ(w.caption(), Starten);
}

} // namespace
