// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The sound service the program plays through: libpulse where a desktop sound server speaks
// its protocol, SDL where none does (a machine with ALSA alone) and whenever SDL_AUDIODRIVER
// names one of SDL's drivers.
#pragma once

#include "platform/sound/pulse_sound_service.h"
#include "platform/sound/sdl_sound_service.h"

#include <QObject>

#include <memory>

namespace platform {

class SystemSoundService : public SoundService, private QObject {
  public:
    // The connection to a sound server is made once a window has first been drawn (or at
    // prepare()), on the service's own thread: made at once, it delayed the first frame.
    SystemSoundService();
    ~SystemSoundService() override;

    // Starts connecting now, so that the first cue finds the way decided.
    void prepare();

    bool play(const char* fileName) override;

  private:
    bool eventFilter(QObject* watched, QEvent* event) override;

    bool sdlOnly_ = false;
    std::unique_ptr<PulseSoundService> pulse_;
    std::unique_ptr<SdlSoundService> sdl_;
};

} // namespace platform
