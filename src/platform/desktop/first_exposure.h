// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Work that waits for a window's first frame: the window system places, frames and paints a
// window only once it is exposed, and whatever is not needed for the first frame should not
// delay it.
#pragma once

#include <QObject>

#include <functional>

namespace platform {

enum class AtExposure {
    During, // while the exposure is delivered, before the window paints
    After,  // once the exposure has been handled: the first frame painted and flushed
};

// Runs action once, when watched (a QWindow, or the application for any window) sees its
// first exposure; not at all if owner goes first. Nothing is watched once it has run.
void OnFirstExposure(QObject& watched, QObject& owner, AtExposure when,
                     std::function<void()> action);

} // namespace platform
