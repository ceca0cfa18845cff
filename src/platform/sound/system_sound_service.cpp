// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/sound/system_sound_service.h"

#include "platform/sound/sound_log.h"

#include <cstdlib>

// Holds one of two sound backends, chosen at construction, and hands each cue to it; a play call
// that finds no server swaps libpulse for SDL for good.
Q_LOGGING_CATEGORY(lcSound, "krimpo.sound", QtInfoMsg)

namespace platform {

SystemSoundService::SystemSoundService() {
    // An empty value counts as unset, so SDL_AUDIODRIVER= still takes the libpulse path.
    if (const char* driver = std::getenv("SDL_AUDIODRIVER"); driver != nullptr && *driver != 0) {
        qCDebug(lcSound, "SDL2_mixer, SDL_AUDIODRIVER=%s", driver);
        sdl_ = std::make_unique<SdlSoundService>();
    } else {
        pulse_ = std::make_unique<PulseSoundService>();
    }
}

bool SystemSoundService::play(const char* fileName) {
    // Asked before each cue while pulse_ is held; the cue that meets NoServer is itself played
    // through SDL.
    if (pulse_ && pulse_->reach() == PulseSoundService::Reach::NoServer) {
        pulse_.reset();
        qCDebug(lcSound, "SDL2_mixer, no PulseAudio-protocol server");
        sdl_ = std::make_unique<SdlSoundService>();
    }
    return pulse_ ? pulse_->play(fileName) : sdl_->play(fileName);
}

} // namespace platform
