// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/sound/pulse_stream.h"

#include "platform/sound/pulse_connection.h"
#include "platform/sound/sound_log.h"

#include <pulse/context.h>
#include <pulse/proplist.h>
#include <pulse/stream.h>
#include <pulse/timeval.h>

#include <utility>

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr pa_sample_spec Format{PA_SAMPLE_S16LE, CueDecoder::Rate, CueDecoder::Channels};
// A cue starts on a short target, so that it sounds within a graph cycle or two...
constexpr pa_usec_t ShortTarget = 10 * PA_USEC_PER_MSEC;
// ...and, once it sounds, goes on with a long one: the server then wakes a few times a second
// instead of every few milliseconds. The next cue's flush cuts it off all the same.
constexpr pa_usec_t RaisedTarget = 4000 * PA_USEC_PER_MSEC;
constexpr milliseconds RaiseAfter{50};
// A cue shorter than this past the switch ends before a long buffer would pay.
constexpr milliseconds LongCue{250};
// What a cue writes before it starts: little, so that the start is not held up by decoding.
constexpr milliseconds FirstPiece{100};
// How long a new stream runs on silence before it is corked.
constexpr milliseconds PrimeSpell{200};

std::size_t Bytes(pa_usec_t usec) {
    return pa_usec_to_bytes(usec, &Format);
}

void Forget(pa_operation* operation) {
    if (operation != nullptr) {
        pa_operation_unref(operation);
    }
}

pa_buffer_attr Attr(pa_usec_t target) {
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.tlength = static_cast<uint32_t>(Bytes(target));
    // Short on both: raised with the target, it would hold back a stream that ran short.
    attr.prebuf = static_cast<uint32_t>(Bytes(ShortTarget));
    // On the long target, asked for more in large pieces, yet small enough beside the target
    // that PulseAudio lets its sink sleep long: it gives a stream (target - 2 minreq) / 2.
    attr.minreq = target == RaisedTarget ? static_cast<uint32_t>(Bytes(target / 8))
                                         : static_cast<uint32_t>(-1);
    attr.fragsize = static_cast<uint32_t>(-1);
    return attr;
}

} // namespace

PulseStream::PulseStream(pa_mainloop_api* api, milliseconds quietSpell, milliseconds answerTimeout,
                         Events events)
    : api_(api), quietSpell_(quietSpell), answerTimeout_(answerTimeout),
      events_(std::move(events)) {}

PulseStream::~PulseStream() {
    close();
}

void PulseStream::open(pa_context* context) {
    close();
    context_ = context;
    pa_channel_map map;
    pa_channel_map_init_stereo(&map);
    pa_proplist* props = pa_proplist_new();
    pa_proplist_sets(props, PA_PROP_MEDIA_ROLE, "event");
    stream_ = pa_stream_new_with_proplist(context, "Krimpo", &Format, &map, props);
    pa_proplist_free(props);
    if (stream_ == nullptr) {
        return;
    }
    pa_stream_set_state_callback(stream_, &PulseStream::OnState, this);
    pa_stream_set_write_callback(stream_, &PulseStream::OnWrite, this);
    pa_stream_set_underflow_callback(stream_, &PulseStream::OnUnderflow, this);
    const pa_buffer_attr attr = Attr(ShortTarget);
    const auto flags =
        static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_START_CORKED);
    if (pa_stream_connect_playback(stream_, nullptr, &attr, flags, nullptr, nullptr) < 0) {
        close();
        return;
    }
    corked_ = true;
    raised_ = false;
    hasRun_ = false;
    answerTimer_ = StartTimer(context_, answerTimeout_, &PulseStream::OnTimeout, this);
}

void PulseStream::close() {
    FreeTimer(api_, quietTimer_);
    FreeTimer(api_, raiseTimer_);
    FreeTimer(api_, answerTimer_);
    cue_.reset();
    if (stream_ != nullptr) {
        pa_stream_set_state_callback(stream_, nullptr, nullptr);
        pa_stream_set_write_callback(stream_, nullptr, nullptr);
        pa_stream_set_underflow_callback(stream_, nullptr, nullptr);
        pa_stream_disconnect(stream_);
        pa_stream_unref(stream_);
        stream_ = nullptr;
    }
    ready_ = false;
    corked_ = true;
    context_ = nullptr;
}

void PulseStream::OnState(pa_stream* s, void* self) {
    auto* p = static_cast<PulseStream*>(self);
    switch (pa_stream_get_state(s)) {
    case PA_STREAM_READY:
        FreeTimer(p->api_, p->answerTimer_);
        p->ready_ = true;
        p->events_.ready();
        break;
    case PA_STREAM_FAILED:
    case PA_STREAM_TERMINATED:
        // The sink went away, say; the next cue makes a new stream.
        p->close();
        p->events_.changed();
        break;
    default:
        break;
    }
}

void PulseStream::OnTimeout(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self) {
    auto* p = static_cast<PulseStream*>(self);
    FreeTimer(p->api_, p->answerTimer_);
    p->events_.hung();
}

void PulseStream::play(CueFeed cue) {
    FreeTimer(api_, quietTimer_);
    FreeTimer(api_, raiseTimer_);
    if (raised_) {
        target(false);
    }
    // What is still queued of the last cue goes: the cut-off.
    Forget(pa_stream_flush(stream_, nullptr, nullptr));
    cue_.emplace(std::move(cue));
    if (!hasRun_) {
        cue_->leadIn();
        hasRun_ = true;
    }
    cueStart_ = Clock::now();
    cue_->write(stream_, Bytes(FirstPiece.count() * PA_USEC_PER_MSEC));
    if (cue_->written() == milliseconds{0}) {
        armQuiet();
        return;
    }
    uncork();
    // Starts the sound without waiting for the buffer to fill.
    Forget(pa_stream_trigger(stream_, nullptr, nullptr));
    // The rest up to the long target right after the start is on its way, in one piece.
    raiseTimer_ = StartTimer(context_, milliseconds{0}, &PulseStream::OnRaise, this);
}

void PulseStream::prime() {
    play(CueFeed::Silence());
    FreeTimer(api_, raiseTimer_);
    FreeTimer(api_, quietTimer_);
    quietTimer_ = StartTimer(context_, PrimeSpell, &PulseStream::OnQuiet, this);
}

// First the rest of the long target's worth, then the target itself.
void PulseStream::OnRaise(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self) {
    auto* p = static_cast<PulseStream*>(self);
    FreeTimer(p->api_, p->raiseTimer_);
    if (!p->cue_) {
        return;
    }
    if (!p->raised_ && Clock::now() - p->cueStart_ < RaiseAfter) {
        p->feed(Bytes(RaisedTarget));
        // Written whole or not, a cue that sounds on past the switch plays on the long buffer.
        if (p->cue_->written() > RaiseAfter + LongCue) {
            p->raiseTimer_ = StartTimer(p->context_, RaiseAfter, &PulseStream::OnRaise, p);
        }
        return;
    }
    p->target(true);
}

void PulseStream::target(bool raised) {
    raised_ = raised;
    const pa_buffer_attr attr = Attr(raised ? RaisedTarget : ShortTarget);
    Forget(pa_stream_set_buffer_attr(stream_, &attr, nullptr, nullptr));
}

void PulseStream::uncork() {
    if (corked_) {
        Forget(pa_stream_cork(stream_, 0, nullptr, nullptr));
        corked_ = false;
    }
}

void PulseStream::OnWrite(pa_stream*, std::size_t bytes, void* self) {
    static_cast<PulseStream*>(self)->feed(bytes);
}

void PulseStream::feed(std::size_t bytes) {
    if (!cue_ || cue_->done()) {
        return;
    }
    cue_->write(stream_, bytes);
    if (cue_->done()) {
        armQuiet();
    }
}

void PulseStream::armQuiet() {
    FreeTimer(api_, quietTimer_);
    // Counted from the end of what was written, which the server plays out from the start.
    const auto left =
        cue_ ? cue_->written() - std::chrono::duration_cast<milliseconds>(Clock::now() - cueStart_)
             : milliseconds{0};
    quietTimer_ = StartTimer(context_, std::max(left, milliseconds{0}) + quietSpell_,
                             &PulseStream::OnQuiet, this);
}

void PulseStream::OnUnderflow(pa_stream*, void* self) {
    auto* p = static_cast<PulseStream*>(self);
    if (!p->cue_) {
        return;
    }
    // The server asks ahead for as much as its buffer holds, so it finds the stream short
    // whenever less than that is left of a cue: only a stream with more to play than that, or
    // with some not even written yet, has run dry inside the cue.
    const auto played = std::chrono::duration_cast<milliseconds>(Clock::now() - p->cueStart_);
    const auto asked = std::chrono::duration_cast<milliseconds>(
        std::chrono::microseconds(p->raised_ ? RaisedTarget : ShortTarget));
    if (!p->cue_->done() || p->cue_->written() - played > asked + milliseconds{20}) {
        ++p->underruns_;
        qCDebug(lcSound, "libpulse, the stream ran dry %lld ms into a cue",
                static_cast<long long>(played.count()));
        p->events_.changed();
    }
}

void PulseStream::OnQuiet(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self) {
    auto* p = static_cast<PulseStream*>(self);
    FreeTimer(p->api_, p->quietTimer_);
    p->cue_.reset();
    if (p->raised_) {
        p->target(false);
    }
    // A corked stream lets the server and its device sleep, and stays linked for the next cue.
    Forget(pa_stream_cork(p->stream_, 1, nullptr, nullptr));
    Forget(pa_stream_flush(p->stream_, nullptr, nullptr));
    p->corked_ = true;
    p->events_.changed();
}

} // namespace platform
