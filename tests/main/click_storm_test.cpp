// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Presses far faster than the pauses end, on the virtual clock: every press lands inside the
// previous one's pause, so handlers nest until the pause depth reaches its bound; from there
// input must wait, not vanish, and nothing may pile up for good.
#include "support/game_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <malloc.h>
#include <random>

#if defined(__SANITIZE_ADDRESS__)
// From the sanitizer runtime; GCC ships no header for it.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

// Bytes the program holds on the heap now (not its resident size, which ASan's quarantine
// and the allocator's caches blur).
size_t LiveHeapBytes() {
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

class ClickStorm : public ::testing::Test {
  protected:
    GameWindow w;
    TForm1& f = *w.form;
    // The deepest pause any press was dispatched from.
    int deepestDispatch = 0;

    // Schedules the presses `gap` ms apart from `from` and runs them all.
    void storm(int64_t from, int64_t gap, const std::vector<std::function<void()>>& presses) {
        int64_t t = from;
        for (const auto& press : presses) {
            w.at(t, [this, press] {
                deepestDispatch = std::max(deepestDispatch, w.loop.pauseDepth());
                press();
            });
            t += gap;
        }
        w.run();
    }

    size_t count(const std::string& cue) const {
        const auto files = w.sound.files();
        return static_cast<size_t>(std::count(files.begin(), files.end(), cue));
    }
};

TEST_F(ClickStorm, TenThousandNestedDialPressesAreAllHandledWithinTheDepthBound) {
    w.startGame();
    // 10 000 presses in a fixed shuffle over the three dials, 3 ms apart: far inside each
    // one's 1000 ms laser pause.
    std::vector<platform::PictureControl*> order;
    order.insert(order.end(), 3335, f.Image1);
    order.insert(order.end(), 3333, f.Image2);
    order.insert(order.end(), 3332, f.Image3);
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    std::vector<std::function<void()>> presses;
    for (auto* dial : order) {
        presses.emplace_back([this, dial] { w.press(dial); });
    }
    const std::vector<std::function<void()>> first(presses.begin(), presses.begin() + 5000);
    const std::vector<std::function<void()>> second(presses.begin() + 5000, presses.end());
    // The recording of the cues must not count as growth.
    w.sound.played.reserve(w.sound.played.size() + 10100);
    const size_t lasersBefore = count("laser.wav");

    storm(w.elapsed() + 10, 3, first);
    const size_t afterFirst = LiveHeapBytes();
    ASSERT_EQ(count("laser.wav") - lasersBefore, 5000u) << "a press of the first half was lost";
    storm(w.elapsed() + 10, 3, second);
    const size_t afterSecond = LiveHeapBytes();

    EXPECT_EQ(count("laser.wav") - lasersBefore, 10000u) << "every press sounds its laser";
    EXPECT_TRUE(w.pump.idle()) << "presses left in the queue";
    EXPECT_EQ(w.state.DialDigit1, 3335 % 10);
    EXPECT_EQ(w.state.DialDigit2, 3333 % 10);
    EXPECT_EQ(w.state.DialDigit3, 3332 % 10);
    EXPECT_EQ(w.shows(f.Image1), "N5");
    EXPECT_EQ(w.shows(f.Image2), "N3");
    EXPECT_EQ(w.shows(f.Image3), "N2");
    EXPECT_TRUE(w.dialogs.shown.empty());
    // Each pause counts itself while it polls: a press dispatched from depth 64 opens the
    // 65th, which leaves input queued.
    EXPECT_EQ(w.pump.maxPauseDepth(), platform::LoopState::MaxPauseDepth + 1);
    EXPECT_EQ(deepestDispatch, platform::LoopState::MaxPauseDepth);
    EXPECT_EQ(w.loop.pauseDepth(), 0);
    EXPECT_EQ(w.loop.handlerDepth(), 0);
    // 5000 presses more must not leave more behind than a little allocator slack.
    EXPECT_LT(afterSecond, afterFirst + 64 * 1024)
        << "heap grew by " << (afterSecond - afterFirst) << " bytes over the second half";
    // The game goes on as usual.
    w.click(f.BitBtn1);
    w.run();
    EXPECT_EQ(w.status(), "Versuch Nr.1  -> Fermi  ( 532 - )");
}

TEST_F(ClickStorm, AThousandStartAndGuessPressesInsideEachOthersPauses) {
    w.startGame();
    w.setDials(5, 6, 7);
    std::vector<std::function<void()>> presses(1000, [this] { w.click(f.BitBtn1); });
    const size_t clicksBefore = count("hotclik.wav");
    // 40 ms apart, inside the 500 ms click pause of the one before.
    storm(w.elapsed() + 10, 40, presses);

    EXPECT_EQ(count("hotclik.wav") - clicksBefore, 1000u) << "every press was handled";
    EXPECT_TRUE(w.pump.idle());
    EXPECT_LE(w.pump.maxPauseDepth(), platform::LoopState::MaxPauseDepth + 1);
    EXPECT_LE(deepestDispatch, platform::LoopState::MaxPauseDepth);
    EXPECT_EQ(w.loop.pauseDepth(), 0);
    EXPECT_EQ(w.loop.handlerDepth(), 0);
    // Nested guesses lose games and nested presses start new ones; whatever the mix, the
    // window ends in a state a player can go on from.
    EXPECT_GT(count("boo.wav"), 0u);
    EXPECT_GT(count("saloon.wav"), 1u);
    EXPECT_TRUE(w.caption() == "&Starten" || w.caption() == "&Raten") << w.caption().toStdString();
    w.quits = 0;
    f.close();
    EXPECT_EQ(w.quits, 1) << "a close after the storm ends the program at once";
}

} // namespace
