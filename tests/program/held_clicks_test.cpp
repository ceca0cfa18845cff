// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The harness's clicks under a slow window manager's focus click, as openbox makes it: a
// synchronous grab of the first button on the window, each press let through to the window
// (ReplayPointer) only after a while. The X server queues what comes meanwhile and plays it
// back at the last queued move's position, so a harness that moved on at once had its clicks
// delivered elsewhere. Each click must reach the window, in order, where it was made.
#include "support/real_program.h"

#include <QTemporaryDir>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

struct Connection {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    ~Connection() { xcb_disconnect(c); }
    xcb_window_t root() const { return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root; }
};

// The window manager's side: every press it is given waits holdMs before it is let through.
class SlowFocusClick {
  public:
    SlowFocusClick(xcb_window_t window, int holdMs) : holdMs_(holdMs) {
        xcb_grab_button(wm_.c, 0, window, XCB_EVENT_MASK_BUTTON_PRESS, XCB_GRAB_MODE_SYNC,
                        XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, XCB_BUTTON_INDEX_1,
                        XCB_MOD_MASK_ANY);
        free(xcb_get_input_focus_reply(wm_.c, xcb_get_input_focus(wm_.c), nullptr));
        thread_ = std::thread([this] { run(); });
    }
    ~SlowFocusClick() {
        stop_ = true;
        thread_.join();
    }
    int presses() const { return presses_; }

  private:
    void run() {
        while (!stop_) {
            xcb_generic_event_t* e = xcb_poll_for_event(wm_.c);
            if (e == nullptr) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            if ((e->response_type & 0x7f) == XCB_BUTTON_PRESS) {
                ++presses_;
                std::this_thread::sleep_for(std::chrono::milliseconds(holdMs_));
                const auto* press = reinterpret_cast<xcb_button_press_event_t*>(e);
                xcb_allow_events(wm_.c, XCB_ALLOW_REPLAY_POINTER, press->time);
                xcb_flush(wm_.c);
            }
            free(e);
        }
    }

    Connection wm_;
    const int holdMs_;
    std::atomic<bool> stop_{false};
    std::atomic<int> presses_{0};
    std::thread thread_;
};

TEST(HeldClicks, EachClickReachesTheWindowWhereItWasMadeThroughASlowSynchronousGrab) {
    Connection app;
    ASSERT_EQ(xcb_connection_has_error(app.c), 0) << "no X display";
    const xcb_window_t window = xcb_generate_id(app.c);
    const uint32_t values[] = {XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE};
    xcb_create_window(app.c, XCB_COPY_FROM_PARENT, window, app.root(), 0, 0, 400, 100, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                      values);
    xcb_map_window(app.c, window);
    free(xcb_get_input_focus_reply(app.c, xcb_get_input_focus(app.c), nullptr));

    // The places one after another, each click a run of xdotool of its own, as the tests make
    // them; each let through 150 ms after its press, as openbox did under load.
    const std::vector<int> places{50, 150, 250, 350, 150, 50};
    QTemporaryDir none;
    real_program::Program clicker(QStringLiteral("/nonexistent"), none.path());
    clicker.showsIn(window, QPoint(0, 0));
    SlowFocusClick wm(window, 150);
    for (const int x : places) {
        clicker.clickAt(x, 50);
    }
    EXPECT_GE(clicker.longestHold(), 100) << "the grab never held a click";

    std::vector<int> pressedAt;
    QElapsedTimer wait;
    wait.start();
    while (pressedAt.size() < places.size() && wait.elapsed() < 5000) {
        xcb_generic_event_t* e = xcb_poll_for_event(app.c);
        if (e == nullptr) {
            QThread::msleep(5);
            continue;
        }
        if ((e->response_type & 0x7f) == XCB_BUTTON_PRESS) {
            pressedAt.push_back(reinterpret_cast<xcb_button_press_event_t*>(e)->event_x);
        }
        free(e);
    }
    EXPECT_EQ(wm.presses(), static_cast<int>(places.size())) << "presses the grab took";
    EXPECT_EQ(pressedAt, places) << "the presses the window got, by place";
}

} // namespace
