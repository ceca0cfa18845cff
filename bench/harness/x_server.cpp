// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "harness/x_server.h"

#include <xcb/xtest.h>

#include <cstdio>
#include <cstdlib>

namespace bench {

X::X() {
    // xcb_connect does not return null on failure; the error is kept in the connection and has to
    // be asked for.
    c_ = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c_)) {
        std::fprintf(stderr, "bench: cannot connect to the X server\n");
        std::exit(1);
    }
    // The root of the first screen; find() searches the children of this one only.
    root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
}

X::~X() {
    xcb_disconnect(c_);
}

xcb_window_t X::find(int w, int h) {
    auto* tree = xcb_query_tree_reply(c_, xcb_query_tree(c_, root_), nullptr);
    if (tree == nullptr) {
        return 0;
    }
    const int n = xcb_query_tree_children_length(tree);
    const xcb_window_t* kids = xcb_query_tree_children(tree);
    // Both requests go out for each child before a reply is read, so the server works on them
    // together instead of costing two round trips per window.
    std::vector<xcb_get_window_attributes_cookie_t> attrs;
    std::vector<xcb_get_geometry_cookie_t> geoms;
    for (int i = 0; i < n; ++i) {
        attrs.push_back(xcb_get_window_attributes(c_, kids[i]));
        geoms.push_back(xcb_get_geometry(c_, kids[i]));
    }
    xcb_window_t found = 0;
    for (int i = 0; i < n; ++i) {
        auto* a = xcb_get_window_attributes_reply(c_, attrs[i], nullptr);
        auto* g = xcb_get_geometry_reply(c_, geoms[i], nullptr);
        // A reply is null if the window went away since the tree was read. Children come bottom to
        // top, so of several matches the lowest in the stack is kept.
        if (a != nullptr && g != nullptr && a->map_state == XCB_MAP_STATE_VIEWABLE &&
            g->width == w && g->height == h && found == 0) {
            found = kids[i];
        }
        // The loop goes on after a match because the remaining replies still have to be fetched
        // and freed.
        free(a);
        free(g);
    }
    free(tree);
    return found;
}

std::vector<uint32_t> X::grab(xcb_window_t win, int x, int y, int w, int h) {
    auto* r =
        xcb_get_image_reply(c_,
                            xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, win,
                                          static_cast<int16_t>(x), static_cast<int16_t>(y),
                                          static_cast<uint16_t>(w), static_cast<uint16_t>(h), ~0u),
                            nullptr);
    std::vector<uint32_t> out;
    if (r == nullptr) {
        return out;
    }
    const auto* data = reinterpret_cast<const uint32_t*>(xcb_get_image_data(r));
    const int len = xcb_get_image_data_length(r) / 4;
    // At depth 24 the code reads one 32-bit word per pixel, so w * h words are needed; another
    // depth or a shorter image leaves out empty.
    if (r->depth == 24 && len >= w * h) {
        out.resize(static_cast<size_t>(w) * h);
        for (int i = 0; i < w * h; ++i) {
            // The top byte carries no colour and is masked off, so that pixels compare equal by
            // colour alone.
            out[static_cast<size_t>(i)] = data[i] & 0xFFFFFF;
        }
    }
    free(r);
    return out;
}

Clock::time_point X::press(xcb_window_t win, QPoint where, std::chrono::milliseconds rest,
                           Clock::time_point* released) {
    // XTest moves the pointer in root coordinates: for a window at (100, 50), the point (20, 30)
    // becomes (120, 80).
    auto* t = xcb_translate_coordinates_reply(
        c_,
        xcb_translate_coordinates(c_, win, root_, static_cast<int16_t>(where.x()),
                                  static_cast<int16_t>(where.y())),
        nullptr);
    const int16_t rx = t != nullptr ? t->dst_x : 0;
    const int16_t ry = t != nullptr ? t->dst_y : 0;
    free(t);
    xcb_test_fake_input(c_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, rx, ry, 0);
    // The server has moved the pointer before the rest begins, so the program gets the full rest
    // to react to it.
    sync();
    std::this_thread::sleep_for(rest);
    // Stamped as it is sent: the program may have handled the press before the server
    // answers the sync after it.
    const auto at = Clock::now();
    xcb_test_fake_input(c_, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, root_, 0, 0, 0);
    sync();
    // Taken once the server has handled the press and just before the release is sent.
    if (released != nullptr) {
        *released = Clock::now();
    }
    xcb_test_fake_input(c_, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, root_, 0, 0, 0);
    sync();
    return at;
}

void X::sync() {
    // The focus itself is not used. The server answers a client's requests in order, so this reply
    // comes after the earlier ones are handled, and waiting for it also flushes them out.
    free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
}

} // namespace bench
