// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Client messages to the real program's windows, as a window manager sends them: among them
// the close, WM_DELETE_WINDOW.
// Needs a QGuiApplication on the xcb platform.
#pragma once

#include "support/x11_connection.h"

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace real_program {

inline xcb_atom_t Atom(const char* name) {
    xcb_connection_t* c = X11Connection();
    auto* reply = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<uint16_t>(strlen(name)), name), nullptr);
    const xcb_atom_t a = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    free(reply);
    return a;
}

// A 32-bit client message of the given type about the window, sent to the destination with
// the event mask a window manager listens on (or none, for the window itself).
inline void SendClientMessage(unsigned long window, const char* type, std::array<uint32_t, 5> data,
                              xcb_window_t destination, uint32_t mask) {
    xcb_connection_t* c = X11Connection();
    ASSERT_NE(c, nullptr) << "not on X11";
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = static_cast<xcb_window_t>(window);
    event.type = Atom(type);
    std::copy(data.begin(), data.end(), event.data.data32);
    xcb_send_event(c, 0, destination, mask, reinterpret_cast<const char*>(&event));
    // A round trip: the server has handed the message on before the caller's clock runs.
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

// Whether the window is on screen and lists the close among its protocols: only then would a
// window manager send it, and a close sent earlier would say nothing about the program.
inline bool Closable(unsigned long window) {
    xcb_connection_t* c = X11Connection();
    const auto w = static_cast<xcb_window_t>(window);
    auto* attributes = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
    const bool viewable = attributes != nullptr && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    free(attributes);
    auto* protocols = xcb_get_property_reply(
        c, xcb_get_property(c, 0, w, Atom("WM_PROTOCOLS"), XCB_ATOM_ATOM, 0, 32), nullptr);
    bool listed = false;
    if (protocols != nullptr) {
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(protocols));
        const int n = xcb_get_property_value_length(protocols) / 4;
        listed = std::find(atoms, atoms + n, Atom("WM_DELETE_WINDOW")) != atoms + n;
        free(protocols);
    }
    return viewable && listed;
}

inline void SendDeleteWindow(unsigned long window) {
    EXPECT_TRUE(Closable(window)) << "closed before the window could take it";
    SendClientMessage(window, "WM_PROTOCOLS", {Atom("WM_DELETE_WINDOW"), XCB_CURRENT_TIME},
                      static_cast<xcb_window_t>(window), XCB_EVENT_MASK_NO_EVENT);
}

// The close a frame's close button or a pager asks of the window manager, which then sends
// the window WM_DELETE_WINDOW itself.
inline void AskWindowManagerToClose(unsigned long window) {
    xcb_connection_t* c = X11Connection();
    ASSERT_NE(c, nullptr) << "not on X11";
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    SendClientMessage(window, "_NET_CLOSE_WINDOW", {XCB_CURRENT_TIME, 2}, root,
                      XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
}

} // namespace real_program
