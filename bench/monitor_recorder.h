// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The cue probe's ears: a sink's monitor recorded on a thread of its own, each 5 ms piece
// stamped as it arrives, and told apart into cues by their levels.
#pragma once

#include "cue_probe_common.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace cueprobe {

// ---- the monitor, with arrival stamps ----------------------------------------------------

class Recorder {
  public:
    explicit Recorder(const std::string& address, bool wait = true) {
        const pa_sample_spec format{PA_SAMPLE_S16LE, Rate, 2};
        pa_buffer_attr attr{};
        attr.maxlength = static_cast<uint32_t>(-1);
        attr.fragsize = 960; // 5 ms
        int error = 0;
        simple_ = pa_simple_new(address.c_str(), "cue-probe-monitor", PA_STREAM_RECORD,
                                "krimpo-null.monitor", "monitor", &format, nullptr, &attr, &error);
        if (simple_ == nullptr) {
            std::fprintf(stderr, "probe: cannot record: %s\n", pa_strerror(error));
            return;
        }
        thread_ = std::thread([this] { run(); });
        while (wait && frames() < 4800) {
            std::this_thread::sleep_for(5ms);
        }
    }
    ~Recorder() {
        stop_ = true;
        if (thread_.joinable()) {
            thread_.join();
        }
        if (simple_ != nullptr) {
            pa_simple_free(simple_);
        }
    }
    std::size_t frames() {
        std::lock_guard lock(mutex_);
        return left_.size();
    }

    struct Cue {
        int16_t level;
        double onset; // ms from the reference point
        double end;   // ms
        long frames;  // frames heard at the level
        int gaps = 0; // silences of 1 ms or more inside it
        double longestGap = 0;
    };

    // The cues heard since `from`, times in ms from it.
    std::vector<Cue> cues(Clock::time_point from) {
        std::lock_guard lock(mutex_);
        std::vector<Cue> out;
        long silent = 0;
        for (std::size_t i = 0; i < left_.size(); ++i) {
            const double t = Ms(at(i) - from);
            if (t < 0) {
                continue;
            }
            const int16_t s = left_[i];
            if (std::abs(s) < 50) {
                ++silent;
                continue;
            }
            const auto level = static_cast<int16_t>((s >= 0 ? s + 50 : s - 50) / 100 * 100);
            // A silence of 50 ms or more parts two cues of the same level.
            if (out.empty() || out.back().level != level || silent >= Rate / 20) {
                out.push_back(Cue{level, t, t, 0});
            } else if (silent >= Rate / 1000) {
                ++out.back().gaps;
                out.back().longestGap = std::max(out.back().longestGap, silent * 1000.0 / Rate);
            }
            silent = 0;
            out.back().end = t;
            ++out.back().frames;
        }
        return out;
    }

  private:
    // A frame's time: its chunk's arrival, less what came after it in the chunk.
    Clock::time_point at(std::size_t i) const {
        const auto chunk =
            std::upper_bound(ends_.begin(), ends_.end(), i,
                             [](std::size_t v, const auto& e) { return v < e.first; });
        if (chunk == ends_.end()) {
            return Clock::now();
        }
        const long after = static_cast<long>(chunk->first - i);
        return chunk->second - std::chrono::microseconds(after * 1000000L / Rate);
    }

    void run() {
        int16_t buffer[480];
        while (!stop_) {
            int error = 0;
            if (pa_simple_read(simple_, buffer, sizeof buffer, &error) < 0) {
                return;
            }
            const auto now = Clock::now();
            std::lock_guard lock(mutex_);
            for (int i = 0; i < 480; i += 2) {
                left_.push_back(buffer[i]);
            }
            ends_.emplace_back(left_.size(), now);
        }
    }

    pa_simple* simple_ = nullptr;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::vector<int16_t> left_;
    std::vector<std::pair<std::size_t, Clock::time_point>> ends_;
};

} // namespace cueprobe
