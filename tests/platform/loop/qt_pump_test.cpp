// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The pause on the real Qt event dispatcher: events flow, time is kept, the processor rests,
// keys are gated and a close request waits for the running handlers.
#include "pacing/delay.h"
#include "platform/loop/loop_state.h"
#include "platform/loop/qt_event_pump.h"
#include "platform/loop/qt_ticks.h"
#include "platform/widgets/window_keys.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

class Probe : public QWidget {
  public:
    explicit Probe(platform::LoopState& state) : state_(state) {}
    int paintsInPause = 0;
    int customInPause = 0;
    int keysSeen = 0;
    bool closeRequested = false;

  protected:
    void paintEvent(QPaintEvent*) override {
        if (state_.inPause()) {
            ++paintsInPause;
        }
    }
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User && state_.inPause()) {
            ++customInPause;
            return true;
        }
        return QWidget::event(e);
    }
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_S) {
            ++keysSeen;
        }
    }
    void closeEvent(QCloseEvent* e) override {
        e->ignore();
        closeRequested = true;
        state_.requestQuit();
    }

  private:
    platform::LoopState& state_;
};

// Each press is a handler that pauses; it records where it was pressed and how deep it ran.
class Presser : public QWidget {
  public:
    Presser(platform::LoopState& state, std::function<void()> pause)
        : state_(state), pause_(std::move(pause)) {}
    std::vector<int> pressedAt;
    int deepestPause = 0;

  protected:
    void mousePressEvent(QMouseEvent* e) override {
        const platform::LoopState::HandlerScope handler(state_);
        pressedAt.push_back(e->position().toPoint().x());
        deepestPause = std::max(deepestPause, state_.pauseDepth());
        pause_();
    }

  private:
    platform::LoopState& state_;
    std::function<void()> pause_;
};

class QtPump : public testing::Test {
  protected:
    int quits_ = 0;
    platform::LoopState state_{[this] {
        ++quits_;
        QCoreApplication::exit(0);
    }};
    platform::QtTicks ticks_;
    platform::QtEventPump pump_{state_};

    const pacing::DelayFn pause = pacing::MakeDelay(ticks_, pump_);
};

TEST_F(QtPump, PostedEventAndRepaintAreHandledDuringAPause) {
    Probe probe(state_);
    probe.resize(50, 50);
    probe.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&probe));
    QCoreApplication::postEvent(&probe, new QEvent(QEvent::User));
    probe.update();
    pause(50);
    ASSERT_EQ(probe.customInPause, 1);
    ASSERT_TRUE(probe.paintsInPause >= 1);
}

TEST_F(QtPump, PauseKeepsItsLengthAndRestsTheProcessor) {
    QElapsedTimer wall;
    const double cpu0 = CpuSeconds();
    wall.start();
    const uint32_t start = ticks_.now();
    pause(200);
    const qint64 us = wall.nsecsElapsed() / 1000;
    const uint32_t ticked = ticks_.now() - start;
    const double cpu = CpuSeconds() - cpu0;
    ASSERT_TRUE(ticked >= 200) << QString::number(ticked).toStdString();
    // Whole-millisecond ticks: the start reading may lie up to 1 ms before the real start.
    ASSERT_TRUE(us >= 199000 && us <= 220000) << QString::number(us).toStdString();
    // A busy poll would use the whole 0.2 s.
    ASSERT_TRUE(cpu < 0.02) << QString::number(cpu).toStdString();
}

TEST_F(QtPump, ShortPausesEndOnTime) {
    for (int32_t ms : {1, 2, 5, 30}) {
        QElapsedTimer wall;
        wall.start();
        pause(ms);
        const qint64 us = wall.nsecsElapsed() / 1000;
        // The tick counter counts whole milliseconds, so a pause may end up to 1 ms early.
        ASSERT_TRUE(us >= (ms - 1) * 1000 && us <= ms * 1000 + 5000)
            << QString::number(us).toStdString();
    }
}

TEST_F(QtPump, KeysInAPauseSwallowNavigationButServeSpaceAndOtherWindows) {
    Probe window(state_);
    platform::WindowKeys keys(&window, state_);
    qApp->installEventFilter(&keys);
    auto* layout = new QVBoxLayout(&window);
    auto* first = new QPushButton("first", &window);
    auto* second = new QPushButton("second", &window);
    layout->addWidget(first);
    layout->addWidget(second);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    first->setFocus();
    int clicks = 0;
    QObject::connect(first, &QPushButton::clicked, [&] { ++clicks; });

    QPushButton other("other window");
    int otherKeys = 0;
    struct KeyCounter : QObject {
        int* n;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::KeyPress) {
                ++*n;
            }
            return false;
        }
    } counter;
    counter.n = &otherKeys;
    other.installEventFilter(&counter);

    QTimer::singleShot(10, [&] {
        QTest::keyClick(first, Qt::Key_Tab);
        QTest::keyClick(first, Qt::Key_Return);
        QTest::keyClick(first, Qt::Key_Right);
        QTest::keyClick(&window, Qt::Key_S, Qt::AltModifier);
        QTest::keyClick(first, Qt::Key_Space);
        QTest::keyClick(&other, Qt::Key_Return);
    });
    pause(60);
    ASSERT_EQ(clicks, 1);               // only the space bar pressed it
    ASSERT_EQ(first->hasFocus(), true); // Tab and arrows did not move the focus
    ASSERT_EQ(window.keysSeen, 0);      // no access key reached the window
    ASSERT_EQ(otherKeys, 1);            // another window keeps its keys

    // Outside a pause the same keys are delivered.
    QTest::keyClick(first, Qt::Key_Tab);
    ASSERT_EQ(second->hasFocus(), true);
    QTest::keyClick(&window, Qt::Key_S, Qt::AltModifier);
    ASSERT_EQ(window.keysSeen, 1);
    qApp->removeEventFilter(&keys);
}

// Far more presses than pauses may nest, all queued at once: past the bound they wait,
// in their order, and go on by themselves as soon as the depth falls, without any further
// event to wake the loop; so the storm takes a few pause lengths, not one per press.
TEST_F(QtPump, InputPastTheBoundWaitsInOrderAndGoesOnByItself) {
    Presser w(state_, [this] { pause(40); });
    w.resize(250, 20);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    constexpr int presses = 200;
    for (int i = 0; i < presses; ++i) {
        const QPointF at(i, 10);
        for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QCoreApplication::postEvent(
                w.windowHandle(),
                new QMouseEvent(type, at, w.mapToGlobal(at), Qt::LeftButton,
                                type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                Qt::NoModifier));
        }
    }
    QElapsedTimer wall;
    wall.start();
    while (static_cast<int>(w.pressedAt.size()) < presses && wall.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    const qint64 ms = wall.elapsed();
    ASSERT_EQ(static_cast<int>(w.pressedAt.size()), presses);
    ASSERT_TRUE(std::is_sorted(w.pressedAt.begin(), w.pressedAt.end()));
    ASSERT_EQ(w.pressedAt.back(), presses - 1);
    ASSERT_EQ(w.deepestPause, platform::LoopState::MaxPauseDepth);
    ASSERT_EQ(pump_.deferredInput(), 0);
    ASSERT_EQ(state_.pauseDepth(), 0);
    // Four waves of nested presses; one pause per press would take eight seconds.
    ASSERT_TRUE(ms < 1500) << QString::number(ms).toStdString();
}

TEST_F(QtPump, CloseInsideAPauseEndsTheProgramOnceHandlersReturn) {
    Probe window(state_);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    qint64 pauseLength = 0;
    int quitsDuringHandler = -1;
    QTimer::singleShot(0, [&] {
        platform::LoopState::HandlerScope handler(state_);
        QTimer::singleShot(20, &window, &QWidget::close);
        const uint32_t start = ticks_.now();
        pause(150);
        pauseLength = ticks_.now() - start;
        quitsDuringHandler = quits_;
    });
    const int rc = QApplication::exec();
    ASSERT_EQ(rc, 0);
    ASSERT_TRUE(window.closeRequested);
    ASSERT_TRUE(window.isVisible()); // the window stays until the loop ends
    ASSERT_TRUE(pauseLength >= 150) << QString::number(pauseLength).toStdString();
    ASSERT_EQ(quitsDuringHandler, 0);
    ASSERT_EQ(quits_, 1);
}

} // namespace
