// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Client messages to the real program's windows, as a window manager sends them: among them
// the close, WM_DELETE_WINDOW.
// Needs a QGuiApplication on the xcb platform.
#pragma once

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace real_program {

inline xcb_connection_t* X11Connection() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
}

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
    xcb_flush(c);
}

inline void SendDeleteWindow(unsigned long window) {
    SendClientMessage(window, "WM_PROTOCOLS", {Atom("WM_DELETE_WINDOW"), XCB_CURRENT_TIME},
                      static_cast<xcb_window_t>(window), XCB_EVENT_MASK_NO_EVENT);
}

} // namespace real_program
