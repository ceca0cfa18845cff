// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Where a top-level window sits on the desktop: its outer frame centred on the screen, and
// never maximised. Where the window system places windows itself (Wayland), moves are no-ops.
#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <functional>

class QWidget;

namespace platform {

// The client area's top-left corner that centres a frame of these margins on the area.
QPoint CentredClientOrigin(const QRect& area, QSize client, const QMargins& frame);

// Centres the window's outer frame on its screen. Call it while the window is being shown,
// before it is mapped: the frame is taken as `expectedFrame` until the window manager has
// framed the window; then the window is centred with its real frame (PlaceFramed).
void CentreOnScreen(QWidget& window, const QMargins& expectedFrame = {});

// Puts the window, about to be shown, at the client rectangle `place` gives for a frame: at once
// for `expectedFrame`, again at the first exposure for the frame the window manager gave it,
// and again whenever the window manager moves it elsewhere in its first moments on screen.
void PlaceFramed(QWidget& window, const QMargins& expectedFrame,
                 std::function<QRect(const QMargins& frame)> place);

// The frame the window manager put around the window: 0 where there is none (yet).
QMargins FrameMargins(const QWidget& window);

// Turns back any maximising of the window, by whatever the window system or the decorations
// offer: a maximised game would show only yellow beside its fixed layout.
void KeepUnmaximised(QWidget& window);

} // namespace platform
