// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/sound/sdl_sound_service.h"

#include "platform/files/text_codec.h"
#include "platform/sound/cue_decoder.h"
#include "platform/sound/cue_files.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>

#include <algorithm>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include <pthread.h>

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// A small buffer, so that a cue starts at once, also on a freshly opened device.
constexpr int BufferFrames = 512;
// The first piece is small, so that the sound starts before the rest is decoded; the decoder
// runs many times faster than the sound plays, so the rest stays ahead.
constexpr std::size_t FirstPieceFrames = 1024;
constexpr std::size_t PieceFrames = 8192;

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

} // namespace

struct SdlSoundService::Shared {
    explicit Shared(Options o) : options(std::move(o)) {
        // The decoded cue never outgrows its bound, so the samples never move while the
        // audio callback reads them.
        samples.reserve(CueDecoder::LongestFrames * CueDecoder::Channels);
    }

    const Options options;

    // Between play() and the service's thread.
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<std::string> request; // only the newest counts: it cuts off any older one
    bool quit = false;
    bool failed = false; // a device failed to open: silent from then on
    bool open = false;
    bool busy = false; // a cue handed over is being read or decoded

    // Between the service's thread and the audio callback: the cue decoded so far. Taken
    // after mutex or alone, never the other way round.
    std::mutex soundMutex;
    std::vector<int16_t> samples;
    std::size_t playedSamples = 0;
    bool decoded = true; // all of the cue is in samples
    bool sounding = false;
    Clock::time_point endedAt{};

    void startSound(bool any) {
        std::lock_guard lock(soundMutex);
        samples.clear();
        playedSamples = 0;
        decoded = !any;
        sounding = any;
        endedAt = Clock::now();
    }
};

namespace {

// On SDL's audio thread: the decoded cue into the mixer's stream, silence once it is over or
// while the decoder is behind.
void Mix(void* user, Uint8* stream, int length) {
    auto* s = static_cast<SdlSoundService::Shared*>(user);
    auto* out = reinterpret_cast<int16_t*>(stream);
    const auto want = static_cast<std::size_t>(length) / sizeof(int16_t);
    std::size_t got = 0;
    bool over = false;
    {
        std::lock_guard lock(s->soundMutex);
        got = std::min(want, s->samples.size() - s->playedSamples);
        std::memcpy(out, s->samples.data() + s->playedSamples, got * sizeof(int16_t));
        s->playedSamples += got;
        if (s->sounding && s->decoded && s->playedSamples == s->samples.size()) {
            s->sounding = false;
            s->endedAt = Clock::now();
            over = true;
        }
    }
    std::memset(out + got, 0, (want - got) * sizeof(int16_t));
    if (over) {
        // Through the mutex, so that the service's thread cannot miss it between looking
        // and waiting.
        { std::lock_guard lock(s->mutex); }
        s->changed.notify_all();
    }
}

// Everything that touches SDL, on the service's thread: opening and closing the device,
// reading and decoding a cue while the audio callback plays what is decoded of it.
class Worker {
  public:
    explicit Worker(std::shared_ptr<SdlSoundService::Shared> shared)
        : shared_(std::move(shared)), options_(shared_->options) {}

    void run() {
        std::unique_lock lock(shared_->mutex);
        for (;;) {
            if (shared_->quit) {
                break;
            }
            if (shared_->request) {
                std::string path = std::move(*shared_->request);
                shared_->request.reset();
                shared_->busy = true;
                lock.unlock();
                play(path);
                lock.lock();
                shared_->busy = false;
                continue;
            }
            if (!open_) {
                shared_->changed.wait(lock);
                continue;
            }
            // Open: close once the sound has been over for a quiet spell. A device that never
            // plays the sound out (stuck) is closed when the cue's length and two quiet spells
            // have passed all the same.
            const auto close = closeAt();
            if (Clock::now() >= close) {
                lock.unlock();
                closeDevice();
                lock.lock();
                continue;
            }
            shared_->changed.wait_until(lock, close);
        }
        lock.unlock();
        closeDevice();
    }

  private:
    Clock::time_point closeAt() const {
        std::lock_guard lock(shared_->soundMutex);
        return shared_->sounding ? decodedAt_ + length_ + 2 * options_.quietSpell
                                 : shared_->endedAt + options_.quietSpell;
    }

    // The bytes are read, decoded and handed to the callback a piece at a time; a newer cue
    // stops the work on this one.
    void play(const std::string& path) {
        if (!openDevice()) {
            return;
        }
        CueSound cue = ReadCue(path, options_.dataDirs);
        if (newerCue()) {
            return;
        }
        // The cut-off: whatever is left of the last cue goes.
        shared_->startSound(cue.decoder != nullptr);
        length_ = {};
        decodedAt_ = Clock::now();
        if (cue.decoder == nullptr) {
            return;
        }
        std::vector<int16_t> piece;
        std::size_t frames = 0;
        for (std::size_t want = FirstPieceFrames;; want = PieceFrames) {
            piece.resize(want * CueDecoder::Channels);
            const std::size_t got = cue.decoder->read(piece.data(), want);
            frames += got;
            const bool last = got < want || newerCue();
            std::lock_guard lock(shared_->soundMutex);
            shared_->samples.insert(shared_->samples.end(), piece.begin(),
                                    piece.begin() +
                                        static_cast<std::ptrdiff_t>(got * CueDecoder::Channels));
            if (last) {
                shared_->decoded = true;
                break;
            }
        }
        length_ =
            std::chrono::milliseconds{static_cast<long long>(frames * 1000 / CueDecoder::Rate)};
        decodedAt_ = Clock::now();
    }

    bool newerCue() const {
        std::lock_guard lock(shared_->mutex);
        return shared_->request.has_value() || shared_->quit;
    }

    bool openDevice() {
        if (open_) {
            return true;
        }
        {
            std::lock_guard lock(shared_->mutex);
            if (shared_->failed) {
                return false;
            }
        }
        // The whole audio subsystem goes with the device: some of SDL's backends keep a thread
        // polling for devices for as long as it is initialised.
        AlsaQuiet quiet;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            fail();
            return false;
        }
        subsystemUp_ = true;
        // The cue reader's format; SDL converts it if the device wants another.
        if (Mix_OpenAudioDevice(CueDecoder::Rate, AUDIO_S16SYS, CueDecoder::Channels, BufferFrames,
                                nullptr, 0) != 0) {
            fail();
            closeDevice();
            return false;
        }
        // No channels of the mixer's own: the cue comes in as its music.
        Mix_AllocateChannels(0);
        Mix_HookMusic(&Mix, shared_.get());
        open_ = true;
        setOpen(true);
        return true;
    }

    void fail() {
        std::fprintf(stderr, "krimpo: no sound: %s\n", SDL_GetError());
        std::lock_guard lock(shared_->mutex);
        shared_->failed = true;
    }

    void closeDevice() {
        if (open_) {
            Mix_HookMusic(nullptr, nullptr);
            Mix_CloseAudio();
            open_ = false;
            shared_->startSound(false);
            setOpen(false);
        }
        if (subsystemUp_) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            subsystemUp_ = false;
        }
    }

    void setOpen(bool open) {
        std::lock_guard lock(shared_->mutex);
        shared_->open = open;
    }

    std::shared_ptr<SdlSoundService::Shared> shared_;
    const SdlSoundService::Options& options_;
    bool open_ = false;
    bool subsystemUp_ = false;
    std::chrono::milliseconds length_{0};
    Clock::time_point decodedAt_{};
};

} // namespace

SdlSoundService::SdlSoundService() : SdlSoundService(Options{}) {}

SdlSoundService::SdlSoundService(Options options)
    : shared_(std::make_shared<Shared>(std::move(options))) {
    // Otherwise SDL turns SIGINT and SIGTERM into quit events that nobody here reads, and
    // Ctrl+C would no longer end the game.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    thread_ = std::thread([shared = shared_] {
        // Signals are for the GUI thread.
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, nullptr);
        Worker(shared).run();
        // SDL keeps its error text per thread; only threads of its own free theirs.
        SDL_TLSCleanup();
    });
}

SdlSoundService::~SdlSoundService() {
    {
        std::lock_guard lock(shared_->mutex);
        shared_->quit = true;
    }
    shared_->changed.notify_all();
    thread_.join();
}

bool SdlSoundService::play(const char* fileName) {
    std::string path = Windows1252ToUtf8(fileName);
    const bool there = CueFileThere(path);
    bool failed = false;
    {
        std::lock_guard lock(shared_->mutex);
        shared_->request = std::move(path);
        failed = shared_->failed;
    }
    shared_->changed.notify_all();
    return there && !failed;
}

bool SdlSoundService::deviceOpen() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->open;
}

bool SdlSoundService::playing() const {
    std::lock_guard lock(shared_->mutex);
    if (shared_->request || shared_->busy) {
        return true;
    }
    std::lock_guard sound(shared_->soundMutex);
    return shared_->open && shared_->sounding;
}

} // namespace platform
