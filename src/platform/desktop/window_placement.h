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

class QWidget;

namespace platform {

// The client area's top-left corner that centres a frame of these margins on the area.
QPoint CentredClientOrigin(const QRect& area, QSize client, const QMargins& frame);

// Centres the window's outer frame on its screen. Call it while the window is being shown,
// before it is mapped: the frame is taken as `expectedFrame` until the window manager has
// framed the window, and the window is centred once more with its real frame if that differs.
void CentreOnScreen(QWidget& window, const QMargins& expectedFrame = {});

// Places the window, not yet shown, beside the anchor window, tops aligned, on the side of
// the screen with more room, and within the screen. The anchor's frame stands in for the
// window's own.
void PlaceBeside(QWidget& window, const QWidget& anchor);

// The frame the window manager put around the window: 0 where there is none (yet).
QMargins FrameMargins(const QWidget& window);

// Turns back any maximising of the window, by whatever the window system or the decorations
// offer: a maximised game would show only yellow beside its fixed layout.
void KeepUnmaximised(QWidget& window);

} // namespace platform
