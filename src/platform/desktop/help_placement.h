// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Where the help window goes so that it leaves the game to be played: beside the game where the
// screen has room, else beside its dials and buttons, cut down to the room when it must be.
#pragma once

#include <QRect>
#include <QSize>

namespace platform {

// The help's outer frame on `area` (the screen's available part), given the game's outer frame
// and the part of it that takes presses (`controls`, within `game`). In order of preference:
// left or right of the game, the side with more room first, then below or above it, tops or
// left edges aligned with the game's; each at `preferred` size or as much of it as the room
// holds, but never below `smallest`. Where no such room leaves the game free, the same around
// the controls alone; where even they cannot be kept free, the largest room beside them.
QRect HelpFrame(const QRect& area, const QRect& game, const QRect& controls, QSize preferred,
                QSize smallest);

} // namespace platform
