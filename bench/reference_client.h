// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The cue probe's reference clients, run as processes of their own (cue_probe --ref-corked or
// --ref-large FILE).
#pragma once

#include "cue_probe_common.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

namespace cueprobe {

// ---- the reference clients ---------------------------------------------------------------

inline std::string Pcm(const std::string& wav) {
    std::ifstream in(wav, std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), {});
    return all.substr(44);
}

// Both reference clients: a stream made at the start and kept corked; each line on stdin
// writes the whole cue at once, uncorks, and corks again once it has played. "corked" asks
// for a 10 ms target (the game's), "large" for a target as long as the cue.
struct RefClient {
    pa_mainloop* loop = pa_mainloop_new();
    pa_mainloop_api* api = pa_mainloop_get_api(loop);
    pa_context* ctx = nullptr;
    pa_stream* stream = nullptr;
    pa_time_event* corkTimer = nullptr;
    std::string pcm;

    void waitReady() {
        while (pa_context_get_state(ctx) != PA_CONTEXT_READY) {
            pa_mainloop_iterate(loop, 1, nullptr);
        }
    }
    int run(const std::string& wav, bool large) {
        pcm = Pcm(wav);
        ctx = pa_context_new(api, "cue-probe-reference");
        pa_context_connect(ctx, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr);
        waitReady();
        const pa_sample_spec format{PA_SAMPLE_S16LE, Rate, 2};
        stream = pa_stream_new(ctx, "reference", &format, nullptr);
        pa_buffer_attr attr{};
        attr.maxlength = static_cast<uint32_t>(-1);
        attr.tlength = large ? static_cast<uint32_t>(pcm.size())
                             : static_cast<uint32_t>(pa_usec_to_bytes(10000, &format));
        attr.prebuf = static_cast<uint32_t>(-1);
        attr.minreq = static_cast<uint32_t>(-1);
        attr.fragsize = static_cast<uint32_t>(-1);
        pa_stream_connect_playback(
            stream, nullptr, &attr,
            static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY),
            nullptr, nullptr);
        while (pa_stream_get_state(stream) != PA_STREAM_READY) {
            pa_mainloop_iterate(loop, 1, nullptr);
        }
        api->io_new(api, 0, PA_IO_EVENT_INPUT, &RefClient::OnLine, this);
        std::printf("ready\n");
        std::fflush(stdout);
        int ignored = 0;
        pa_mainloop_run(loop, &ignored);
        return 0;
    }
    static void OnLine(pa_mainloop_api*, pa_io_event*, int fd, pa_io_event_flags_t, void* self) {
        auto* c = static_cast<RefClient*>(self);
        char line[64];
        if (read(fd, line, sizeof line) <= 0) {
            pa_mainloop_quit(c->loop, 0);
            return;
        }
        pa_operation_unref(pa_stream_flush(c->stream, nullptr, nullptr));
        // Written in pieces as large as the server takes; with the large target that is all.
        std::size_t done = 0;
        while (done < c->pcm.size()) {
            std::size_t n = std::min(pa_stream_writable_size(c->stream), c->pcm.size() - done);
            if (n == 0) {
                break;
            }
            pa_stream_write(c->stream, c->pcm.data() + done, n, nullptr, 0, PA_SEEK_RELATIVE);
            done += n;
        }
        c->left = done;
        pa_stream_set_write_callback(c->stream, &RefClient::OnWrite, c);
        pa_operation_unref(pa_stream_cork(c->stream, 0, nullptr, nullptr));
        pa_operation_unref(pa_stream_trigger(c->stream, nullptr, nullptr));
        if (c->corkTimer != nullptr) {
            c->api->time_free(c->corkTimer);
        }
        c->corkTimer = pa_context_rttime_new(
            c->ctx, pa_rtclock_now() + (c->pcm.size() / 192 + 300) * 1000, &RefClient::OnCork, c);
    }
    std::size_t left = 0;
    static void OnWrite(pa_stream* s, std::size_t bytes, void* self) {
        auto* c = static_cast<RefClient*>(self);
        if (c->left >= c->pcm.size()) {
            return;
        }
        const std::size_t n = std::min(bytes, c->pcm.size() - c->left);
        pa_stream_write(s, c->pcm.data() + c->left, n, nullptr, 0, PA_SEEK_RELATIVE);
        c->left += n;
    }
    static void OnCork(pa_mainloop_api*, pa_time_event*, const timeval*, void* self) {
        auto* c = static_cast<RefClient*>(self);
        c->api->time_free(c->corkTimer);
        c->corkTimer = nullptr;
        c->left = c->pcm.size();
        pa_operation_unref(pa_stream_cork(c->stream, 1, nullptr, nullptr));
        pa_operation_unref(pa_stream_flush(c->stream, nullptr, nullptr));
    }
};

} // namespace cueprobe
