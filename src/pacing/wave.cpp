// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "pacing/wave.h"

#include <cstddef>

namespace pacing {

void Wave(platform::SoundService& sound, const DelayFn& delay, SoundCue cue, int32_t pauseMs) {
    // The cue arrives as our own copy, so the caller's text keeps its name without extension.
    cue += ".wav";

    // The service takes a C string: a name is cut at 255 characters, and at a zero byte
    // inside it.
    char buffer[256];
    std::size_t length = 0;
    while (length < sizeof buffer - 1 && length < cue.size() && cue[length] != '\0') {
        buffer[length] = cue[length];
        ++length;
    }
    buffer[length] = '\0';

    // Nothing the game does depends on whether the sound played.
    static_cast<void>(sound.play(buffer));
    delay(pauseMs);
}

} // namespace pacing
