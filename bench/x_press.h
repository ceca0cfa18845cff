// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The cue probe's hand: finds the game's window and presses in it through XTest.
#pragma once

#include "cue_probe_common.h"
#include "support/controls.h"

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <thread>

namespace cueprobe {

// ---- the X server ------------------------------------------------------------------------

class X {
  public:
    // Passing nullptr for the display name makes xcb take it from DISPLAY. The root is that of the
    // first screen, so find and press work on that screen alone.
    X() {
        c_ = xcb_connect(nullptr, nullptr);
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
    }
    ~X() { xcb_disconnect(c_); }
    // Matches by look, not by title: the first viewable direct child of the root whose size is
    // exactly controls::Client. Deeper windows are not searched. Returns 0 if the tree query fails
    // or nothing fits.
    xcb_window_t find() {
        auto* tree = xcb_query_tree_reply(c_, xcb_query_tree(c_, root_), nullptr);
        xcb_window_t found = 0;
        if (tree == nullptr) {
            return 0;
        }
        const xcb_window_t* kids = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree) && found == 0; ++i) {
            // A window may vanish after the tree was read, which leaves either reply null; free
            // accepts that.
            auto* a = xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, kids[i]),
                                                      nullptr);
            auto* g = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, kids[i]), nullptr);
            if (a != nullptr && g != nullptr && a->map_state == XCB_MAP_STATE_VIEWABLE &&
                g->width == controls::Client.width() && g->height == controls::Client.height()) {
                found = kids[i];
            }
            free(a);
            free(g);
        }
        free(tree);
        return found;
    }
    // Takes a point in the window's own coordinates and returns the time read just before the
    // button goes down.
    Clock::time_point press(xcb_window_t win, QPoint where) {
        // XTest moves the pointer in root coordinates: with the window at (300, 200), the point
        // (10, 20) becomes (310, 220).
        auto* t = xcb_translate_coordinates_reply(
            c_,
            xcb_translate_coordinates(c_, win, root_, static_cast<int16_t>(where.x()),
                                      static_cast<int16_t>(where.y())),
            nullptr);
        const int16_t rx = t != nullptr ? t->dst_x : 0, ry = t != nullptr ? t->dst_y : 0;
        free(t);
        xcb_test_fake_input(c_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, rx, ry, 0);
        sync();
        // Lets the pointer's arrival be handled before the press; the clock is read afterwards, so
        // this wait is not measured.
        std::this_thread::sleep_for(50ms);
        const auto at = Clock::now();
        // The press lands where the motion left the pointer; the zero coordinates play no part.
        xcb_test_fake_input(c_, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, root_, 0, 0, 0);
        sync();
        xcb_test_fake_input(c_, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, root_, 0, 0, 0);
        sync();
        return at;
    }
    // The fake inputs are only queued until something flushes them. Waiting for the reply to any
    // request does that, and as the server takes requests in order, the earlier ones have been
    // processed by then.
    void sync() { free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

  private:
    xcb_connection_t* c_;
    xcb_window_t root_;
};

} // namespace cueprobe
