// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Whole games on the virtual clock: every cue, caption, status line, box and dial picture.
#include "main/scenario.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace scenario;

// The click pause takes 500 ms and the short pauses of the draw add 3 ms, so the first "next.wav"
// falls at 503. The other cues follow 500 ms apart.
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
    // The fixture's draw yields the digits 1, 3 and 4. The attempt number is that of the coming
    // guess, so it is already 1 before anything has been guessed.
    EXPECT_EQ(w.state.SecretNumber, 134);
    EXPECT_EQ(w.state.AttemptNo, 1);
}

TEST_F(Scenario, AnimationStepsShowOneBlankDialAtATime) {
    std::vector<std::string> seen;
    // Each sample lies 97 ms after a "next.wav" cue, between two animation steps. The callbacks
    // must be scheduled before the click, because the click itself runs the clock through the
    // animation.
    for (int64_t t : {600, 1100, 1600}) {
        w.at(t, [&] {
            seen.push_back(w.shows(f.Image1) + w.shows(f.Image2) + w.shows(f.Image3));
            // Six characters are enough to tell the text shown during the animation from the
            // greeting, which starts with "Okay".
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
    // Against 134, the 1 is in its place (Fermi), the 3 is in the secret but elsewhere (Pico), and
    // the 2 counts for nothing.
    EXPECT_EQ(w.status(), "Versuch Nr.1  -> Fermi Pico  ( 123 - )");
    w.setDials(1, 3, 4);
    EXPECT_EQ(w.shows(f.Image1), "N1");
    EXPECT_EQ(w.shows(f.Image2), "N3");
    EXPECT_EQ(w.shows(f.Image3), "N4");
    const int64_t win = w.elapsed();
    // One millisecond before the 5000 ms mark the win pause is still running, so the result line
    // and the old caption must both still stand.
    w.at(win + 4999, [&] {
        EXPECT_EQ(w.status(), "Versuch Nr.2  -> Fermi Fermi Fermi  ( 123 -134 - )");
        EXPECT_EQ(w.caption(), Raten);
    });
    w.click(f.BitBtn1);
    // 500 ms of click pause plus 5000 ms of win pause; the click returns only when both have
    // passed.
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
    // None of the nine equals 134, and the last shares no digit with it, hence the "KRIMPO !" in
    // the ninth line.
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
    // The first two cases break both rules and expect the duplicate text, which pins the order of
    // the checks. 353 repeats a digit in dials that are not neighbours, and 012 breaks the zero
    // rule alone.
    const Case cases[] = {{0, 0, 0, &Duplicate},
                          {0, 0, 5, &Duplicate},
                          {3, 5, 3, &Duplicate},
                          {0, 1, 2, &LeadingZero}};
    w.startGame();
    // One accepted guess first, so that there is a status line and an attempt number 2 for the
    // refusals to leave unchanged.
    w.setDials(1, 2, 3);
    w.click(f.BitBtn1);
    const QString line = w.status();
    for (const auto& c : cases) {
        w.setDials(c.a, c.b, c.c);
        const auto boxes = w.dialogs.shown.size();
        // Counted after the dials are set, so that the slice below holds the cues of the click
        // alone.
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
    // Still number 2, and the history goes from 123 straight to 120: the refused guesses were not
    // recorded.
    EXPECT_EQ(w.status(), "Versuch Nr.2  -> Fermi  ( 123 -120 - )");
}

} // namespace
