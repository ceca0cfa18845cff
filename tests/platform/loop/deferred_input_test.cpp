// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Input that waits past the nesting bound, given the way the window system gives it: through
// the window, one Qt event after another. Whatever comes in behind a click while it waits, the
// click is handed on as it was made, at its own place, and the presses keep their count and
// order. No clock: the depth is opened and closed by hand.
#include "platform/loop/deferred_input.h"
#include "platform/loop/loop_state.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyleHints>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// A picture that counts presses as the dials do: a double click's second press comes as a
// double-click event, and is one press.
class Pad : public QWidget {
  public:
    using QWidget::QWidget;
    std::vector<QPoint> pressedAt;

  protected:
    void mousePressEvent(QMouseEvent* e) override { pressedAt.push_back(e->position().toPoint()); }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        pressedAt.push_back(e->position().toPoint());
    }
};

class DeferredInputTest : public testing::Test {
  protected:
    platform::LoopState state{[] {}};
    platform::DeferredInput deferred{state};
    QWidget window;
    QPushButton* button = new QPushButton(QStringLiteral("Raten"), &window);
    Pad* pad = new Pad(&window);
    int clicks = 0;
    std::vector<std::unique_ptr<platform::LoopState::PauseScope>> pauses;

    static constexpr QPoint ButtonCentre{50, 20};
    static constexpr QPoint PadPress{240, 60};

    void SetUp() override {
        window.resize(320, 120);
        button->setGeometry(10, 5, 80, 30);
        pad->setGeometry(200, 20, 80, 80);
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    QWindow* handle() { return window.windowHandle(); }

    // Pauses nested past the bound: presses must wait from now on.
    void nestPastTheBound() {
        while (!state.inputDeferred()) {
            pauses.push_back(std::make_unique<platform::LoopState::PauseScope>(state));
        }
    }
    // The depth falls back and everything that waits is handed on.
    void unwind() {
        pauses.clear();
        while (deferred.replayOne()) {
        }
    }
};

// What the window system gives after the click on the button, while both still wait.
struct Behind {
    const char* name;
    std::function<void(QWindow*)> input;
    int padPresses;
};

TEST_F(DeferredInputTest, AClickThatWaitsIsHandedOnAtItsOwnPlaceWhateverComesBehindIt) {
    const std::vector<Behind> cases = {
        {"nothing", [](QWindow*) {}, 0},
        {"the pointer moving away", [](QWindow* w) { QTest::mouseMove(w, PadPress); }, 0},
        {"a click elsewhere",
         [](QWindow* w) { QTest::mouseClick(w, Qt::LeftButton, {}, PadPress); }, 1},
        {"a double click elsewhere",
         [](QWindow* w) { QTest::mouseDClick(w, Qt::LeftButton, {}, PadPress); }, 2},
    };
    for (const Behind& c : cases) {
        SCOPED_TRACE(c.name);
        clicks = 0;
        pad->pressedAt.clear();
        // Far apart in time from the case before, so no press makes a double click with it.
        QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
        nestPastTheBound();
        QTest::mouseClick(handle(), Qt::LeftButton, {}, ButtonCentre);
        c.input(handle());
        ASSERT_EQ(clicks, 0) << "the click went through past the bound";
        ASSERT_GE(deferred.waiting(), 2);
        unwind();
        EXPECT_EQ(clicks, 1) << "the waiting click on the button was lost";
        EXPECT_EQ(pad->pressedAt.size(), static_cast<size_t>(c.padPresses));
        for (const QPoint& at : pad->pressedAt) {
            EXPECT_EQ(at, PadPress - pad->pos());
        }
        EXPECT_EQ(deferred.waiting(), 0);
    }
}

// A burst on the picture, then the button: the picture's presses all count, in order, each at
// its own place, and the click after them is not lost.
TEST_F(DeferredInputTest, ABurstAndTheClickAfterItAllGoOnInOrder) {
    nestPastTheBound();
    std::vector<QPoint> sent;
    for (int i = 0; i < 76; ++i) {
        const QPoint at = PadPress + QPoint(i % 30, i % 7);
        sent.push_back(at - pad->pos());
        QTest::mouseClick(handle(), Qt::LeftButton, {}, at);
        QTest::mouseMove(handle(), at + QPoint(1, 1));
    }
    QTest::mouseMove(handle(), ButtonCentre);
    QTest::mouseClick(handle(), Qt::LeftButton, {}, ButtonCentre);
    QTest::mouseMove(handle(), PadPress);
    unwind();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(pad->pressedAt, sent);
}

} // namespace
