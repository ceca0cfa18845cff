// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The dials by keyboard, for a player with a screen reader: only while assistive technology
// is active do they take the focus, after the three buttons; their keys go through the same
// handler as a mouse press, with its cue and pause, also inside a pause. (What a screen reader
// is told to announce reaches it only through a real bridge: the AT-SPI and Orca tests.)
#include "support/game_window.h"

#include <QAccessible>
#include <QApplication>

#include <gtest/gtest.h>

namespace {

const QString Raten = QStringLiteral("&Raten");

// Plays the part of the screen reader's bridge: assistive technology is active for as long
// as the test runs.
class WithScreenReader : public ::testing::Test {
  protected:
    WithScreenReader() { QAccessible::setActive(true); }
    ~WithScreenReader() override { QAccessible::setActive(false); }

    // Tabs from the first button to the dial.
    void focus(platform::PictureControl* dial) {
        f.BitBtn1->setFocus();
        for (int i = 0; i < 6 && QApplication::focusWidget() != dial; ++i) {
            w.key(Qt::Key_Tab);
        }
        ASSERT_EQ(QApplication::focusWidget(), dial);
    }

    GameWindow w;
    TForm1& f = *w.form;
};

TEST(WithoutScreenReader, TheDialsTakeNoFocus) {
    GameWindow w;
    TForm1& f = *w.form;
    for (auto* dial : {f.Image1, f.Image2, f.Image3}) {
        EXPECT_EQ(dial->focusPolicy(), Qt::NoFocus);
    }
    // A screen reader that comes and goes leaves the window as it found it, and the focus
    // it left on a dial moves to the first button.
    QAccessible::setActive(true);
    f.Image2->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), f.Image2);
    QAccessible::setActive(false);
    EXPECT_EQ(QApplication::focusWidget(), f.BitBtn1);
    for (QWidget* next : {static_cast<QWidget*>(f.BitBtn2), static_cast<QWidget*>(f.BitBtn3),
                          static_cast<QWidget*>(f.BitBtn1)}) {
        w.key(Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next);
    }
}

TEST_F(WithScreenReader, TabReachesTheDialsAfterTheButtonsAndAClickLeavesTheFocus) {
    const QWidget* order[] = {f.BitBtn2, f.BitBtn3, f.Image1, f.Image2, f.Image3, f.BitBtn1};
    for (const QWidget* next : order) {
        w.key(Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next);
    }
    w.key(Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), f.Image3);

    w.startGame();
    f.BitBtn1->setFocus();
    w.press(f.Image2);
    w.run();
    EXPECT_EQ(w.state.DialDigit2, 1);
    EXPECT_EQ(QApplication::focusWidget(), f.BitBtn1) << "Enter still belongs to the button";
}

TEST_F(WithScreenReader, DialKeysStepOrSetTheDigitAsAPressDoes) {
    w.startGame();
    focus(f.Image1);
    struct Case {
        Qt::Key key;
        int32_t digit; // from 5
    };
    const Case cases[] = {
        {Qt::Key_Up, 6},   {Qt::Key_Right, 6}, {Qt::Key_Plus, 6},  {Qt::Key_PageUp, 6},
        {Qt::Key_Down, 4}, {Qt::Key_Left, 4},  {Qt::Key_Minus, 4}, {Qt::Key_PageDown, 4},
        {Qt::Key_0, 0},    {Qt::Key_7, 7},     {Qt::Key_Home, 0},  {Qt::Key_End, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QKeySequence(c.key).toString().toStdString());
        w.state.DialDigit1 = 5;
        const auto cues = w.sound.played.size();
        const int64_t before = w.elapsed();
        w.key(c.key);
        w.run();
        EXPECT_EQ(w.state.DialDigit1, c.digit);
        EXPECT_EQ(w.shows(f.Image1), "N" + std::to_string(c.digit));
        ASSERT_EQ(w.sound.played.size(), cues + 1);
        EXPECT_EQ(w.sound.played.back().file, "laser.wav");
        EXPECT_EQ(w.elapsed() - before, 1000);
        EXPECT_EQ(w.state.DialDigit2, 0);
        EXPECT_EQ(w.state.DialDigit3, 0);
    }
    // Wrapping, as with the mouse.
    w.state.DialDigit1 = 9;
    w.key(Qt::Key_Up);
    w.run();
    EXPECT_EQ(w.state.DialDigit1, 0);
    w.key(Qt::Key_Down);
    w.run();
    EXPECT_EQ(w.state.DialDigit1, 9);
}

TEST_F(WithScreenReader, DialKeysDoNothingWhileNoGameRuns) {
    focus(f.Image3);
    for (Qt::Key k : {Qt::Key_Up, Qt::Key_Down, Qt::Key_4}) {
        w.key(k);
        w.run();
    }
    EXPECT_EQ(w.state.DialDigit3, 0);
    EXPECT_EQ(w.shows(f.Image3), "plate");
    EXPECT_TRUE(w.sound.played.empty());
}

TEST_F(WithScreenReader, EnterOnADialPressesTheStartAndGuessButton) {
    w.startGame();
    focus(f.Image1);
    for (auto [dial, digit] : {std::pair{f.Image1, Qt::Key_5}, std::pair{f.Image2, Qt::Key_6},
                               std::pair{f.Image3, Qt::Key_7}}) {
        if (dial != f.Image1) {
            w.key(Qt::Key_Tab);
        }
        ASSERT_EQ(QApplication::focusWidget(), dial);
        w.key(digit);
        w.run();
    }
    w.key(Qt::Key_Return);
    w.run();
    EXPECT_EQ(w.status(), "Versuch Nr.1  -> KRIMPO ! ( 567 - )");
    EXPECT_EQ(QApplication::focusWidget(), f.Image3);
}

TEST_F(WithScreenReader, InAPauseADialTakesItsKeysButNotTabOrEnter) {
    w.startGame();
    focus(f.Image2);
    const int64_t t = w.elapsed();
    // Within the first key's pause: a second step is handled at once and restarts the cue;
    // Tab and Enter wait for the main loop, which is not running, and are lost.
    w.at(t + 200, [&] { w.key(Qt::Key_Up); });
    w.at(t + 300, [&] { w.key(Qt::Key_Tab); });
    w.at(t + 400, [&] { w.key(Qt::Key_Return); });
    w.at(t + 500, [&] { w.key(Qt::Key_8); });
    w.key(Qt::Key_Up);
    w.run();
    EXPECT_EQ(w.state.DialDigit2, 8);
    EXPECT_EQ(w.shows(f.Image2), "N8");
    const auto cues = w.cueTimes();
    ASSERT_GE(cues.size(), 3u);
    const std::vector<Cue> last3(cues.end() - 3, cues.end());
    EXPECT_EQ(last3,
              (std::vector<Cue>{{t, "laser.wav"}, {t + 200, "laser.wav"}, {t + 500, "laser.wav"}}));
    EXPECT_EQ(QApplication::focusWidget(), f.Image2) << "Tab in a pause moved the focus";
    EXPECT_EQ(w.state.AttemptNo, 1) << "Enter in a pause made a guess";
    EXPECT_EQ(w.caption(), Raten);

    // In the click pause of a guess a dial key is handled first; the guess reads its digit.
    w.state.DialDigit1 = 1;
    w.state.DialDigit3 = 4;
    const int64_t g = w.elapsed();
    w.at(g + 100, [&] { w.key(Qt::Key_3); });
    w.key(Qt::Key_Return);
    w.run();
    EXPECT_EQ(w.state.GuessHistory[1], 134);
}

TEST_F(WithScreenReader, TheFocusedDialShowsAFocusFrame) {
    w.startGame();
    w.press(f.Image1);
    w.run();
    const QImage unfocused = f.Image1->grab().toImage();
    focus(f.Image1);
    const QImage focused = f.Image1->grab().toImage();
    EXPECT_NE(focused, unfocused);
    // The frame lies just inside the edge; the middle of the picture is untouched.
    const QPoint middle(unfocused.width() / 2, unfocused.height() / 2);
    EXPECT_EQ(focused.pixel(middle), unfocused.pixel(middle));
    w.key(Qt::Key_Tab);
    EXPECT_EQ(f.Image1->grab().toImage(), unfocused);
}

} // namespace
