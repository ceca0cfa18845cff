// The sound service the program plays through: libpulse where a desktop sound server speaks
// its protocol, SDL where none does (a machine with ALSA alone) and whenever SDL_AUDIODRIVER
// names one of SDL's drivers.
#pragma once

#include "platform/pulse_sound_service.h"
#include "platform/sdl_sound_service.h"

#include <memory>

namespace platform {

class SystemSoundService : public SoundService {
  public:
    SystemSoundService();
    ~SystemSoundService() override;

    bool play(const char* fileName) override;

  private:
    std::unique_ptr<PulseSoundService> pulse_;
    std::unique_ptr<SdlSoundService> sdl_;
};

} // namespace platform
