// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Presses that land inside another handler's pause, on the virtual clock.
#include "main/scenario.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace scenario;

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

} // namespace
