// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The X server the measured programs show in, driven and read as a user's eyes and hands would:
// its top-level windows, their pixels, and XTest presses.
#pragma once

#include "harness/clock.h"

#include <xcb/xcb.h>

#include <QPoint>

#include <chrono>
#include <cstdint>
#include <vector>

namespace bench {

class X {
  public:
    // Connects to DISPLAY; ends the process if it cannot.
    X();
    ~X();
    X(const X&) = delete;
    X& operator=(const X&) = delete;

    // A mapped top-level window of the given size, or 0.
    xcb_window_t find(int w, int h);

    // The pixels of a part of the window, as 0xRRGGBB; empty if the window is gone.
    std::vector<uint32_t> grab(xcb_window_t win, int x, int y, int w, int h);

    // Presses and releases a button at a point of the window, as a user would; returns the
    // time the press was sent, and where asked the time the release was (a button clicks
    // there). The pointer gets there first and rests a moment, as a hand's would, so hover
    // effects of what it left are not counted against the press.
    Clock::time_point press(xcb_window_t win, QPoint where,
                            std::chrono::milliseconds rest = std::chrono::milliseconds(0),
                            Clock::time_point* released = nullptr);

    // Waits until the server has handled every request sent so far.
    void sync();

  private:
    xcb_connection_t* c_;
    xcb_window_t root_;
};

} // namespace bench
