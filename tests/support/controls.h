// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Where the controls are in the game's window, as a player sees them: one table for every test
// and benchmark that presses them from outside (xdotool, XTest), in client-area pixels at
// scale 1. Written down here rather than read from the form, so that a control that moves is
// a failure, not a test that follows it.
#pragma once

#include <QPoint>
#include <QSize>

namespace controls {

inline constexpr QSize Client(435, 273);

// The three dials' top-left corners, one picture width and a gap apart.
inline constexpr QPoint Dial(int i) {
    return QPoint(136 + 96 * i, 88);
}
// A press on a dial: well inside its picture.
inline constexpr QPoint DialPress(int i) {
    return Dial(i) + QPoint(40, 60);
}

// The buttons' top-left corners, and a press in the middle of one.
inline constexpr QPoint StartButton(144, 216); // "&Starten", later "&Raten"
inline constexpr QPoint HelpButton(240, 216);
inline constexpr QPoint ExitButton(336, 216);
inline constexpr QPoint ButtonPress(QPoint button) {
    return button + QPoint(37, 12);
}

// The hostess's picture, left of the dials: a press that lands on no control.
inline constexpr QPoint Hostess(60, 120);

} // namespace controls
