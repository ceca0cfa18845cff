// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "support/monitor_capture.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include <functional>

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace testsupport {

// Records through PulseAudio's blocking simple API on a reader thread, which adds each block to
// the sound heard and counts its samples; the waiting and reporting methods look at both under the
// same mutex. The thread starts only once the stream is open, so after a failed open why_ holds
// the reason and nothing runs. The destructor joins the thread before it frees the stream, which
// the thread may still be reading.
MonitorCapture::MonitorCapture(const std::string& address, const std::string& source) {
    const pa_sample_spec format{PA_SAMPLE_S16LE, 48000, 2};
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<uint32_t>(-1);
    // 960 bytes are 240 stereo frames of 16 bits, 5 ms at 48000 Hz, and exactly one read in
    // record().
    attr.fragsize = 960;
    int error = 0;
    simple_ = pa_simple_new(address.c_str(), "krimpo-test-monitor", PA_STREAM_RECORD,
                            source.c_str(), "monitor", &format, nullptr, &attr, &error);
    if (simple_ == nullptr) {
        why_ = std::string("cannot record the monitor: ") + pa_strerror(error);
        return;
    }
    reader_ = std::thread([this] { record(); });
}

MonitorCapture::~MonitorCapture() {
    stop_.store(true);
    if (reader_.joinable()) {
        reader_.join();
    }
    if (simple_ != nullptr) {
        pa_simple_free(simple_);
    }
}

void MonitorCapture::record() {
    int16_t buffer[480];
    while (!stop_.load()) {
        int error = 0;
        // Blocks until the buffer is full, so it stays outside the lock. An error ends the thread,
        // and samplesRead_ then stands still.
        if (pa_simple_read(simple_, buffer, sizeof buffer, &error) < 0) {
            return;
        }
        std::lock_guard lock(mutex_);
        heard_.add(buffer, static_cast<long>(std::size(buffer)));
        samplesRead_ += static_cast<long>(std::size(buffer));
    }
}

bool MonitorCapture::waitRunning(std::chrono::milliseconds timeout) {
    const auto end = Clock::now() + timeout;
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            // Both channels count: 1920 samples are 960 frames, 20 ms, or four reads.
            if (samplesRead_ >= 1920) {
                return true;
            }
        }
        if (Clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(5ms);
    }
}

Heard MonitorCapture::heard() {
    std::lock_guard lock(mutex_);
    return heard_;
}

std::string MonitorCapture::report() {
    std::lock_guard lock(mutex_);
    return "heard " + heard_.describe() + "; the monitor recorded " + std::to_string(samplesRead_) +
           " samples";
}

void MonitorCapture::clear() {
    std::lock_guard lock(mutex_);
    // samplesRead_ stays, so waitRunning() still holds after a clear.
    heard_ = Heard{};
}

bool MonitorCapture::waitFor(const std::function<bool(const Heard&)>& done,
                             std::chrono::milliseconds timeout) {
    const auto end = Clock::now() + timeout;
    // done gets a copy and runs without the lock, so it cannot hold up the reader.
    while (!done(heard())) {
        if (Clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

} // namespace testsupport
