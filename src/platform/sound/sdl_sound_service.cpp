// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/sound/sdl_sound_service.h"

#include "platform/files/runtime_file.h"
#include "platform/files/text_codec.h"
#include "platform/sound/cue_files.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>

#include <cstdio>
#include <utility>

namespace platform {

namespace {

constexpr int Channel = 0;
constexpr int Frequency = 48000;
// A small buffer, so that a cue starts at once, also on a freshly opened device.
constexpr int BufferFrames = 512;

// alsa-lib prints its own lines to stderr when no card is there; while we open the device we
// keep them back, so that a machine without sound gets our one line and nothing else. SDL
// links alsa-lib, but we look the setter up rather than depend on it.
class AlsaQuiet {
  public:
    AlsaQuiet() {
        if (set_ != nullptr) {
            set_(&Ignore);
        }
    }
    ~AlsaQuiet() {
        if (set_ != nullptr) {
            set_(nullptr);
        }
    }
    AlsaQuiet(const AlsaQuiet&) = delete;
    AlsaQuiet& operator=(const AlsaQuiet&) = delete;

  private:
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    static void Ignore(const char*, int, const char*, int, const char*, ...) {}

    SetHandler set_ =
        reinterpret_cast<SetHandler>(dlsym(RTLD_DEFAULT, "snd_lib_error_set_handler"));
};

// Read through the run-time file reader: only regular files, without blocking, within the
// bound.
Mix_Chunk* LoadFile(const std::string& path) {
    const RuntimeFile file = ReadRuntimeFile(path, MaxCueFileBytes);
    if (file.status != RuntimeFile::Status::Ok) {
        return nullptr;
    }
    SDL_RWops* memory = SDL_RWFromConstMem(file.bytes.data(), static_cast<int>(file.bytes.size()));
    if (memory == nullptr) {
        return nullptr;
    }
    // We close it ourselves: SDL_mixer 2.6 leaves it open when it is too short to tell its
    // format.
    Mix_Chunk* chunk = Mix_LoadWAV_RW(memory, 0);
    SDL_RWclose(memory);
    return chunk;
}

} // namespace

SdlSoundService::SdlSoundService() : SdlSoundService(Options{}) {}

SdlSoundService::SdlSoundService(Options options) : options_(std::move(options)) {
    // Otherwise SDL turns SIGINT and SIGTERM into quit events that nobody here reads, and
    // Ctrl+C would no longer end the game.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The bell is Ogg Vorbis; without the decoder a .wav bell can still serve.
    Mix_Init(MIX_INIT_OGG);
    idle_.setSingleShot(true);
    QObject::connect(&idle_, &QTimer::timeout, [this] { quietCheck(); });
}

SdlSoundService::~SdlSoundService() {
    idle_.stop();
    closeDevice();
    Mix_Quit();
}

bool SdlSoundService::play(const char* fileName) {
    if (!openDevice()) {
        return false;
    }
    // Read afresh on every cue: a file replaced while the game runs sounds from its next cue.
    Mix_Chunk* next = LoadFile(Windows1252ToUtf8(fileName));
    const bool found = next != nullptr;
    if (!found) {
        next = loadBell();
    }

    Mix_HaltChannel(Channel);
    // Halted, the mixer no longer reads the old chunk.
    if (chunk_ != nullptr) {
        Mix_FreeChunk(chunk_);
    }
    chunk_ = next;
    bool started = false;
    if (chunk_ != nullptr) {
        started = Mix_PlayChannel(Channel, chunk_, 0) == Channel;
    }

    overdue_ = false;
    idle_.start((started ? lengthOf(*chunk_) : std::chrono::milliseconds{0}) + options_.quietSpell);
    return found && started;
}

bool SdlSoundService::playing() const {
    return open_ && Mix_Playing(Channel) != 0;
}

bool SdlSoundService::openDevice() {
    if (open_) {
        return true;
    }
    if (failed_) {
        return false;
    }
    // The whole audio subsystem goes with the device: some of SDL's backends keep a thread
    // polling for devices for as long as it is initialised.
    AlsaQuiet quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "krimpo: no sound: %s\n", SDL_GetError());
        failed_ = true;
        return false;
    }
    subsystemUp_ = true;
    if (Mix_OpenAudioDevice(Frequency, AUDIO_S16SYS, 2, BufferFrames, nullptr,
                            SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE) !=
        0) {
        std::fprintf(stderr, "krimpo: no sound: %s\n", SDL_GetError());
        failed_ = true;
        // Shutting ALSA's device poller down can be slow; the event loop does it, not the cue.
        idle_.start(0);
        return false;
    }
    // Every opening starts again with the mixer's default of eight channels.
    Mix_AllocateChannels(1);
    open_ = true;
    return true;
}

void SdlSoundService::closeDevice() {
    if (open_) {
        Mix_HaltChannel(Channel);
        if (chunk_ != nullptr) {
            Mix_FreeChunk(chunk_);
            chunk_ = nullptr;
        }
        Mix_CloseAudio();
        open_ = false;
    }
    if (subsystemUp_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        subsystemUp_ = false;
    }
}

void SdlSoundService::quietCheck() {
    // The device may run a little behind the length of the chunk; a sound that still plays
    // after a further quiet spell is taken for a stuck device and closed all the same.
    if (open_ && Mix_Playing(Channel) != 0 && !overdue_) {
        overdue_ = true;
        idle_.start(options_.quietSpell);
        return;
    }
    closeDevice();
}

std::chrono::milliseconds SdlSoundService::lengthOf(const Mix_Chunk& chunk) const {
    int frequency = 0;
    int channels = 0;
    Uint16 format = 0;
    if (Mix_QuerySpec(&frequency, &format, &channels) == 0 || frequency <= 0 || channels <= 0) {
        return std::chrono::milliseconds{0};
    }
    const auto bytesPerSecond =
        static_cast<long long>(frequency) * channels * (SDL_AUDIO_BITSIZE(format) / 8);
    return std::chrono::milliseconds{static_cast<long long>(chunk.alen) * 1000 / bytesPerSecond};
}

Mix_Chunk* SdlSoundService::loadBell() const {
    for (const std::string& path : BellPaths(options_.dataDirs)) {
        if (Mix_Chunk* chunk = LoadFile(path); chunk != nullptr) {
            return chunk;
        }
    }
    return nullptr;
}

} // namespace platform
