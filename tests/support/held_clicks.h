// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Waits until the X server has handed on the clicks it was given. A window manager that takes
// a click for itself first (openbox focuses on a press: a synchronous passive grab) freezes the
// pointer until it lets the press through; the server queues what comes meanwhile, and when it
// plays the queue back it gives every queued press and release the position of the last move
// it queued, not the event's own (Xorg's ProcessDeviceEvent takes the sprite's current
// position). A player's hand rests on the place it clicks; a test that moves on to its next
// place at once would have the server deliver its last click there.
#pragma once

#include "support/x11_connection.h"

#include <QElapsedTimer>
#include <QThread>

#include <xcb/xcb.h>

#include <cstdlib>

namespace real_program {

// Waits while the server still shows a mouse button down: a release it holds has not been
// played yet. The milliseconds waited, or -1 if the buttons were still down after the timeout;
// 0 at once without an X11 connection of the test's own.
inline int WaitForHeldClicks(int timeoutMs = 10000) {
    xcb_connection_t* c = X11Connection();
    if (c == nullptr) {
        return 0;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const uint16_t buttons = XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_2 | XCB_BUTTON_MASK_3 |
                             XCB_BUTTON_MASK_4 | XCB_BUTTON_MASK_5;
    QElapsedTimer wait;
    wait.start();
    for (;;) {
        auto* pointer = xcb_query_pointer_reply(c, xcb_query_pointer(c, root), nullptr);
        const bool down = pointer != nullptr && (pointer->mask & buttons) != 0;
        free(pointer);
        if (!down) {
            return static_cast<int>(wait.elapsed());
        }
        if (wait.elapsed() >= timeoutMs) {
            return -1;
        }
        QThread::msleep(1);
    }
}

} // namespace real_program
