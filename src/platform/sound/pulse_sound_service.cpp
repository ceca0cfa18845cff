// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/sound/pulse_sound_service.h"

#include "platform/files/text_codec.h"
#include "platform/sound/cue_files.h"
#include "platform/sound/pulse_connection.h"
#include "platform/sound/pulse_cue_feed.h"
#include "platform/sound/pulse_stream.h"

#include <pulse/def.h>
#include <pulse/error.h>
#include <pulse/mainloop.h>

#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <thread>
#include <utility>

#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// A cue that waited longer than this for the server (a connection made again) is dropped
// rather than played late.
constexpr auto StaleCue = std::chrono::milliseconds{500};
// The exit waits no longer than this for the service's thread.
constexpr auto ExitWait = std::chrono::milliseconds{100};

} // namespace

struct PulseSoundService::Shared {
    explicit Shared(Options o) : options(std::move(o)) {}
    ~Shared() {
        if (wakeFd >= 0) {
            ::close(wakeFd);
        }
    }

    void wake() const {
        const uint64_t one = 1;
        [[maybe_unused]] const auto n = ::write(wakeFd, &one, sizeof one);
    }

    const Options options;
    const int wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);

    mutable std::mutex mutex;
    std::condition_variable finishedChanged;
    std::optional<std::pair<std::string, Clock::time_point>> request;
    bool quit = false;
    bool finished = false;
    Reach reach = Reach::Unknown;
    Status status;
};

namespace {

// Everything that touches the server, on the service's thread and its own libpulse main loop:
// takes the cues the GUI thread hands over and plays them on the connection's one stream.
class Worker {
  public:
    Worker(std::shared_ptr<PulseSoundService::Shared> shared, pa_mainloop_api* api)
        : shared_(std::move(shared)), options_(shared_->options), api_(api),
          connection_(api, options_.server, options_.answerTimeout,
                      {[this] { connected(); }, [this](int e, bool t) { lost(e, t); }}),
          stream_(api, options_.quietSpell, options_.answerTimeout,
                  {[this] { streamReady(); }, [this] { updateStatus(); }, [this] { hung(); }}) {}

    void run(pa_mainloop* loop) {
        loop_ = loop;
        wakeEvent_ = api_->io_new(api_, shared_->wakeFd, PA_IO_EVENT_INPUT, &Worker::OnWake, this);
        // At once, so that the first cue finds the stream made and linked.
        connection_.connect();
        int ignored = 0;
        pa_mainloop_run(loop_, &ignored);
        stream_.close();
        connection_.drop();
        api_->io_free(wakeEvent_);
    }

  private:
    using Reach = PulseSoundService::Reach;

    struct Cue {
        std::unique_ptr<CueDecoder> sound; // none: silence, which still cuts off a sound
        Clock::time_point at;
    };

    static void OnWake(pa_mainloop_api*, pa_io_event*, int fd, pa_io_event_flags_t, void* self) {
        uint64_t count = 0;
        [[maybe_unused]] const auto n = ::read(fd, &count, sizeof count);
        static_cast<Worker*>(self)->takeRequest();
    }

    void takeRequest() {
        std::optional<std::pair<std::string, Clock::time_point>> request;
        {
            std::lock_guard lock(shared_->mutex);
            if (shared_->quit) {
                pa_mainloop_quit(loop_, 0);
                return;
            }
            request.swap(shared_->request);
        }
        if (request) {
            start(Cue{ReadCue(request->first, options_.dataDirs).decoder, request->second});
        }
    }

    void start(Cue cue) {
        if (connection_.context() == nullptr) {
            if (Clock::now() - connection_.lastAttempt() < options_.retryAfter) {
                return; // silent until the next try
            }
            connection_.connect();
            if (connection_.context() == nullptr) {
                return;
            }
        }
        pending_ = std::move(cue);
        if (!connection_.ready()) {
            return; // played once the server has answered
        }
        if (!stream_.exists()) {
            stream_.open(connection_.context());
        } else if (stream_.ready()) {
            playPending();
        }
        updateStatus();
    }

    void playPending() {
        Cue cue = std::move(*pending_);
        pending_.reset();
        if (Clock::now() - cue.at > StaleCue) {
            cue.sound.reset();
        }
        stream_.play(CueFeed(std::move(cue.sound)));
        updateStatus();
    }

    void connected() {
        everReached_ = true;
        setReach(Reach::Server);
        // Made now, corked, to be at hand for the first cue: PipeWire links a stream only
        // some while after it is made.
        stream_.open(connection_.context());
        updateStatus();
    }

    void streamReady() {
        // Only a server that takes a stream counts as back: one that fails again on the way
        // is the same outage.
        outageSaid_ = false;
        if (pending_) {
            playPending();
        } else {
            stream_.prime();
        }
        updateStatus();
    }

    void hung() {
        stream_.close();
        connection_.drop();
        lost(PA_ERR_TIMEOUT, true);
    }

    // The server is gone, was never there, or does not answer.
    void lost(int error, bool timedOut) {
        pending_.reset();
        stream_.close();
        if (!everReached_ && !timedOut) {
            // Nobody listens on the protocol at all: leave it to the other service.
            setReach(Reach::NoServer);
            updateStatus();
            return;
        }
        everReached_ = true;
        setReach(Reach::Server);
        if (!outageSaid_) {
            outageSaid_ = true;
            std::fprintf(stderr, "krimpo: no sound: %s\n", pa_strerror(error));
            std::lock_guard lock(shared_->mutex);
            ++shared_->status.outages;
        }
        // A server that comes back is taken up at once, not only at the next cue.
        connection_.reconnectWhenBack();
        updateStatus();
    }

    void setReach(Reach reach) {
        std::lock_guard lock(shared_->mutex);
        shared_->reach = reach;
    }

    void updateStatus() {
        std::lock_guard lock(shared_->mutex);
        auto& s = shared_->status;
        s.connected = connection_.ready();
        s.streamReady = stream_.ready();
        s.streamRunning = stream_.running();
        s.onPipeWire = connection_.onPipeWire();
        s.serverName = connection_.serverName();
        s.underruns = stream_.underruns();
    }

    std::shared_ptr<PulseSoundService::Shared> shared_;
    const PulseSoundService::Options& options_;
    pa_mainloop_api* api_;
    pa_mainloop* loop_ = nullptr;
    pa_io_event* wakeEvent_ = nullptr;
    PulseConnection connection_;
    PulseStream stream_;
    bool everReached_ = false;
    bool outageSaid_ = false;
    std::optional<Cue> pending_;
};

} // namespace

PulseSoundService::PulseSoundService() : PulseSoundService(Options{}) {}

PulseSoundService::PulseSoundService(Options options)
    : shared_(std::make_shared<Shared>(std::move(options))) {
    std::thread([shared = shared_] {
        // Signals are for the GUI thread.
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, nullptr);
        pa_mainloop* loop = pa_mainloop_new();
        Worker(shared, pa_mainloop_get_api(loop)).run(loop);
        pa_mainloop_free(loop);
        std::lock_guard lock(shared->mutex);
        shared->finished = true;
        shared->finishedChanged.notify_all();
    }).detach();
}

PulseSoundService::~PulseSoundService() {
    std::unique_lock lock(shared_->mutex);
    shared_->quit = true;
    shared_->wake();
    // The thread ends by itself, after at most a last few calls that do not block; past the
    // wait it is left to end with the process.
    shared_->finishedChanged.wait_for(lock, ExitWait, [this] { return shared_->finished; });
}

bool PulseSoundService::play(const char* fileName) {
    std::string path = Windows1252ToUtf8(fileName);
    struct stat info {};
    const bool playable = ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
                          static_cast<unsigned long long>(info.st_size) <= MaxCueFileBytes;
    {
        std::lock_guard lock(shared_->mutex);
        // Only the newest cue counts: it would cut off any older one at once.
        shared_->request.emplace(std::move(path), Clock::now());
    }
    shared_->wake();
    return playable;
}

PulseSoundService::Reach PulseSoundService::reach() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->reach;
}

PulseSoundService::Status PulseSoundService::status() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->status;
}

} // namespace platform
