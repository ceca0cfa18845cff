// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/sound/pulse_sound_service.h"

#include "platform/files/runtime_file.h"
#include "platform/files/text_codec.h"
#include "platform/sound/cue_decoder.h"
#include "platform/sound/cue_files.h"
#include "platform/sound/sound_log.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>
#include <pulse/proplist.h>
#include <pulse/rtclock.h>
#include <pulse/stream.h>
#include <pulse/timeval.h>

#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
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

constexpr pa_sample_spec StreamFormat{PA_SAMPLE_S16LE, CueDecoder::Rate, CueDecoder::Channels};
constexpr std::size_t FrameBytes = sizeof(int16_t) * CueDecoder::Channels;
// The stream's target length: short, so that a cue starts within a graph cycle or two.
constexpr pa_usec_t TargetLatency = 10 * PA_USEC_PER_MSEC;
// Longer than the longest graph cycle a desktop server runs.
constexpr std::size_t TailBytes = 4096 * FrameBytes;
// How long a new stream runs on silence before it is corked.
constexpr auto PrimeSpell = std::chrono::milliseconds{200};
// A cue that waited longer than this for the server (a connection made again) is dropped
// rather than played late.
constexpr auto StaleCue = std::chrono::milliseconds{500};
// The exit waits no longer than this for the service's thread.
constexpr auto ExitWait = std::chrono::milliseconds{100};

pa_usec_t Usec(std::chrono::milliseconds ms) {
    return static_cast<pa_usec_t>(ms.count()) * PA_USEC_PER_MSEC;
}

// Nothing waits for an operation's answer: a hung server would hold us.
void Forget(pa_operation* operation) {
    if (operation != nullptr) {
        pa_operation_unref(operation);
    }
}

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

// Everything that touches the server, on the service's thread and its own libpulse main loop.
class Worker {
  public:
    explicit Worker(std::shared_ptr<PulseSoundService::Shared> shared)
        : shared_(std::move(shared)), options_(shared_->options) {}

    void run() {
        loop_ = pa_mainloop_new();
        api_ = pa_mainloop_get_api(loop_);
        wakeEvent_ = api_->io_new(api_, shared_->wakeFd, PA_IO_EVENT_INPUT, &Worker::OnWake, this);
        connect();
        int ignored = 0;
        pa_mainloop_run(loop_, &ignored);
        dropContext();
        api_->io_free(wakeEvent_);
        pa_mainloop_free(loop_);
    }

  private:
    using Reach = PulseSoundService::Reach;

    struct Cue {
        std::unique_ptr<CueDecoder> decoder; // none: silence, which still cuts off a sound
        Clock::time_point at;
    };

    // ---- requests from the GUI thread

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
            start(Cue{open(request->first), request->second});
        }
    }

    std::unique_ptr<CueDecoder> open(const std::string& path) const {
        if (auto decoder = decode(path)) {
            return decoder;
        }
        for (const std::string& bell : BellPaths(options_.dataDirs)) {
            if (auto decoder = decode(bell)) {
                return decoder;
            }
        }
        return nullptr;
    }

    static std::unique_ptr<CueDecoder> decode(const std::string& path) {
        RuntimeFile file = ReadRuntimeFile(path, MaxCueFileBytes);
        if (file.status != RuntimeFile::Status::Ok) {
            return nullptr;
        }
        return CueDecoder::Open(std::move(file.bytes));
    }

    void start(Cue cue) {
        if (context_ == nullptr) {
            if (Clock::now() - lastAttempt_ < options_.retryAfter) {
                return; // silent until the next try
            }
            connect();
            if (context_ == nullptr) {
                return;
            }
        }
        pending_ = std::move(cue);
        if (!contextReady_) {
            return; // played once the server has answered
        }
        if (stream_ == nullptr) {
            createStream();
        } else if (streamReady_) {
            playPending();
        }
    }

    // ---- the connection

    void connect() {
        lastAttempt_ = Clock::now();
        pa_proplist* props = pa_proplist_new();
        pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, "Krimpo");
        pa_proplist_sets(props, PA_PROP_APPLICATION_ID, "krimpo");
        pa_proplist_sets(props, PA_PROP_APPLICATION_ICON_NAME, "krimpo");
        context_ = pa_context_new_with_proplist(api_, "Krimpo", props);
        pa_proplist_free(props);
        if (context_ == nullptr) {
            lost(PA_ERR_INTERNAL, false);
            return;
        }
        pa_context_set_state_callback(context_, &Worker::OnContextState, this);
        const char* server = options_.server ? options_.server->c_str() : nullptr;
        if (pa_context_connect(context_, server, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
            const int error = pa_context_errno(context_);
            dropContext();
            lost(error, false);
            return;
        }
        answerTimer_ =
            pa_context_rttime_new(context_, pa_rtclock_now() + Usec(options_.answerTimeout),
                                  &Worker::OnAnswerTimeout, this);
    }

    static void OnContextState(pa_context*, void* self) {
        static_cast<Worker*>(self)->contextState();
    }

    void contextState() {
        switch (pa_context_get_state(context_)) {
        case PA_CONTEXT_READY:
            freeTimer(answerTimer_);
            contextReady_ = true;
            outageSaid_ = false;
            everReached_ = true;
            setReach(Reach::Server);
            Forget(pa_context_get_server_info(context_, &Worker::OnServerInfo, this));
            updateStatus();
            break;
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED: {
            const int error = pa_context_errno(context_);
            dropContext();
            lost(error, false);
            break;
        }
        default:
            break;
        }
    }

    static void OnServerInfo(pa_context*, const pa_server_info* info, void* self) {
        auto* w = static_cast<Worker*>(self);
        if (info == nullptr || w->context_ == nullptr) {
            return;
        }
        w->serverName_ = info->server_name != nullptr ? info->server_name : "";
        // pipewire-pulse calls itself "PulseAudio (on PipeWire x.y.z)".
        w->onPipeWire_ = w->serverName_.find("PipeWire") != std::string::npos;
        qCDebug(lcSound, "libpulse, server \"%s\" %s", w->serverName_.c_str(),
                info->server_version != nullptr ? info->server_version : "");
        w->updateStatus();
        // On PipeWire a stream is linked into the graph only some while after it is made, so
        // it is made now, corked, to be at hand for the first cue.
        if (w->stream_ == nullptr && (w->onPipeWire_ || w->pending_)) {
            w->createStream();
        }
    }

    static void OnAnswerTimeout(pa_mainloop_api*, pa_time_event*, const struct timeval*,
                                void* self) {
        auto* w = static_cast<Worker*>(self);
        w->freeTimer(w->answerTimer_);
        w->dropContext();
        w->lost(PA_ERR_TIMEOUT, true);
    }

    // The server is gone, was never there, or does not answer.
    void lost(int error, bool timedOut) {
        pending_.reset();
        if (!everReached_ && !timedOut) {
            // Nobody listens on the protocol at all: leave it to the other service.
            setReach(Reach::NoServer);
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
        updateStatus();
    }

    void dropContext() {
        dropStream();
        freeTimer(answerTimer_);
        freeTimer(quietTimer_);
        if (context_ != nullptr) {
            pa_context_set_state_callback(context_, nullptr, nullptr);
            pa_context_disconnect(context_);
            pa_context_unref(context_);
            context_ = nullptr;
        }
        contextReady_ = false;
        updateStatus();
    }

    // ---- the stream

    void createStream() {
        pa_channel_map map;
        pa_channel_map_init_stereo(&map);
        pa_proplist* props = pa_proplist_new();
        pa_proplist_sets(props, PA_PROP_MEDIA_ROLE, "event");
        stream_ = pa_stream_new_with_proplist(context_, "Krimpo", &StreamFormat, &map, props);
        pa_proplist_free(props);
        if (stream_ == nullptr) {
            return;
        }
        pa_stream_set_state_callback(stream_, &Worker::OnStreamState, this);
        pa_stream_set_write_callback(stream_, &Worker::OnWrite, this);
        pa_buffer_attr attr{};
        attr.maxlength = static_cast<uint32_t>(-1);
        attr.tlength = static_cast<uint32_t>(pa_usec_to_bytes(TargetLatency, &StreamFormat));
        attr.prebuf = static_cast<uint32_t>(-1);
        attr.minreq = static_cast<uint32_t>(-1);
        attr.fragsize = static_cast<uint32_t>(-1);
        const auto flags =
            static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_START_CORKED);
        if (pa_stream_connect_playback(stream_, nullptr, &attr, flags, nullptr, nullptr) < 0) {
            dropStream();
            return;
        }
        corked_ = true;
        freeTimer(answerTimer_);
        answerTimer_ =
            pa_context_rttime_new(context_, pa_rtclock_now() + Usec(options_.answerTimeout),
                                  &Worker::OnAnswerTimeout, this);
    }

    static void OnStreamState(pa_stream* s, void* self) {
        auto* w = static_cast<Worker*>(self);
        switch (pa_stream_get_state(s)) {
        case PA_STREAM_READY:
            w->freeTimer(w->answerTimer_);
            w->streamReady_ = true;
            w->updateStatus();
            if (w->pending_) {
                w->playPending();
            } else {
                w->prime();
            }
            break;
        case PA_STREAM_FAILED:
        case PA_STREAM_TERMINATED:
            // The sink went away, say; the next cue makes a new stream.
            w->dropStream();
            break;
        default:
            break;
        }
    }

    void dropStream() {
        current_.reset();
        if (stream_ != nullptr) {
            pa_stream_set_state_callback(stream_, nullptr, nullptr);
            pa_stream_set_write_callback(stream_, nullptr, nullptr);
            pa_stream_disconnect(stream_);
            pa_stream_unref(stream_);
            stream_ = nullptr;
        }
        streamReady_ = false;
        corked_ = true;
        updateStatus();
    }

    void playPending() {
        Cue cue = std::move(*pending_);
        pending_.reset();
        if (Clock::now() - cue.at > StaleCue) {
            cue.decoder.reset();
        }
        freeTimer(quietTimer_);
        // What is still queued of the last cue goes: the cut-off.
        Forget(pa_stream_flush(stream_, nullptr, nullptr));
        current_ = std::move(cue.decoder);
        if (current_ == nullptr) {
            armQuiet();
            return;
        }
        feed(pa_usec_to_bytes(TargetLatency, &StreamFormat));
        if (corked_) {
            Forget(pa_stream_cork(stream_, 0, nullptr, nullptr));
            corked_ = false;
        }
        // Starts the sound without waiting for the buffer to fill.
        Forget(pa_stream_trigger(stream_, nullptr, nullptr));
        updateStatus();
    }

    // PipeWire drops the first graph cycle of a stream that has never run; a moment of
    // silence now keeps that from the first cue.
    void prime() {
        writeSilence();
        Forget(pa_stream_cork(stream_, 0, nullptr, nullptr));
        Forget(pa_stream_trigger(stream_, nullptr, nullptr));
        corked_ = false;
        armQuiet(PrimeSpell);
        updateStatus();
    }

    static void OnWrite(pa_stream*, std::size_t bytes, void* self) {
        static_cast<Worker*>(self)->feed(bytes);
    }

    void feed(std::size_t bytes) {
        while (bytes >= FrameBytes && current_ != nullptr) {
            void* buffer = nullptr;
            std::size_t size = bytes;
            if (pa_stream_begin_write(stream_, &buffer, &size) < 0 || size < FrameBytes) {
                return;
            }
            const std::size_t frames = size / FrameBytes;
            const std::size_t got = current_->read(static_cast<int16_t*>(buffer), frames);
            if (got == 0) {
                pa_stream_cancel_write(stream_);
                ended();
                return;
            }
            pa_stream_write(stream_, buffer, got * FrameBytes, nullptr, 0, PA_SEEK_RELATIVE);
            bytes -= std::min(bytes, got * FrameBytes);
            if (got < frames) {
                ended();
                return;
            }
        }
    }

    void ended() {
        current_.reset();
        // pipewire-pulse plays whole graph cycles only and drops a last part-filled one: a
        // little silence after the sound carries its end through.
        writeSilence();
        // A sound shorter than the prebuffer would otherwise wait for more.
        Forget(pa_stream_trigger(stream_, nullptr, nullptr));
        armQuiet();
    }

    void writeSilence() {
        for (std::size_t left = TailBytes; left >= FrameBytes;) {
            void* buffer = nullptr;
            std::size_t size = left;
            if (pa_stream_begin_write(stream_, &buffer, &size) < 0 || size < FrameBytes) {
                break;
            }
            size = std::min(size, left) / FrameBytes * FrameBytes;
            std::memset(buffer, 0, size);
            pa_stream_write(stream_, buffer, size, nullptr, 0, PA_SEEK_RELATIVE);
            left -= size;
        }
    }

    void armQuiet() { armQuiet(options_.quietSpell); }

    void armQuiet(std::chrono::milliseconds after) {
        freeTimer(quietTimer_);
        quietTimer_ =
            pa_context_rttime_new(context_, pa_rtclock_now() + Usec(after), &Worker::OnQuiet, this);
    }

    static void OnQuiet(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self) {
        auto* w = static_cast<Worker*>(self);
        w->freeTimer(w->quietTimer_);
        if (w->current_ != nullptr || w->stream_ == nullptr) {
            return;
        }
        if (w->onPipeWire_) {
            // A corked stream lets the graph sleep, and stays linked for the next cue.
            Forget(pa_stream_cork(w->stream_, 1, nullptr, nullptr));
            Forget(pa_stream_flush(w->stream_, nullptr, nullptr));
            w->corked_ = true;
            w->updateStatus();
        } else {
            // PulseAudio keeps rendering for a corked stream; a new one is quick to make there.
            w->dropStream();
        }
    }

    void freeTimer(pa_time_event*& timer) {
        if (timer != nullptr) {
            api_->time_free(timer);
            timer = nullptr;
        }
    }

    // ---- what the GUI thread may read

    Reach reach() const {
        std::lock_guard lock(shared_->mutex);
        return shared_->reach;
    }

    void setReach(Reach reach) {
        std::lock_guard lock(shared_->mutex);
        shared_->reach = reach;
    }

    void updateStatus() {
        std::lock_guard lock(shared_->mutex);
        auto& s = shared_->status;
        s.connected = contextReady_;
        s.streamReady = streamReady_;
        s.streamRunning = streamReady_ && !corked_;
        s.onPipeWire = onPipeWire_;
        s.serverName = serverName_;
    }

    std::shared_ptr<PulseSoundService::Shared> shared_;
    const PulseSoundService::Options& options_;

    pa_mainloop* loop_ = nullptr;
    pa_mainloop_api* api_ = nullptr;
    pa_io_event* wakeEvent_ = nullptr;
    pa_context* context_ = nullptr;
    bool contextReady_ = false;
    pa_stream* stream_ = nullptr;
    bool streamReady_ = false;
    bool corked_ = true;
    pa_time_event* answerTimer_ = nullptr;
    pa_time_event* quietTimer_ = nullptr;

    std::string serverName_;
    bool onPipeWire_ = false;
    bool everReached_ = false;
    bool outageSaid_ = false;
    Clock::time_point lastAttempt_{};

    std::optional<Cue> pending_;
    std::unique_ptr<CueDecoder> current_;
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
        Worker(shared).run();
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
