// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The sound service the program plays through: libpulse where a desktop sound server speaks
// its protocol, SDL where none does (a machine with ALSA alone) and whenever SDL_AUDIODRIVER
// names one of SDL's drivers.
#pragma once

#include "platform/sound/pulse_sound_service.h"
#include "platform/sound/sdl_sound_service.h"

#include <memory>

namespace platform {

class SystemSoundService : public SoundService {
  public:
    // Starts connecting to a sound server at once, on the service's own thread, so that the
    // stream is made and linked before the window is first drawn and a first press is heard.
    SystemSoundService();

    bool play(const char* fileName) override;

  private:
    std::unique_ptr<PulseSoundService> pulse_;
    std::unique_ptr<SdlSoundService> sdl_;
};

} // namespace platform
