// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The sound cues: start a cue's sound, then pause while it plays on.
#pragma once

#include "pacing/delay.h"
#include "platform/sound_service.h"

#include <cstdint>
#include <string>

namespace pacing {

// A cue's name, such as "hotclik"; its sound is in the file of that name with ".wav" appended.
using SoundCue = std::string;

// Starts the cue's sound without waiting for it, cutting off any sound still playing, then
// pauses for pauseMs through delay. A handler run nested in that pause may start a cue of its
// own, which cuts this one off. Whether the sound played changes nothing.
void Wave(platform::SoundService& sound, const DelayFn& delay, SoundCue cue, int32_t pauseMs);

} // namespace pacing
