// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The test process's own connection to the X server it runs on, for the requests xdotool and
// xprop have no command for. Needs a QGuiApplication on the xcb platform.
#pragma once

#include <QGuiApplication>

#include <xcb/xcb.h>

namespace real_program {

// Null when the test's application is not on X11.
inline xcb_connection_t* X11Connection() {
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                                   : nullptr;
    return x11 != nullptr ? x11->connection() : nullptr;
}

} // namespace real_program
