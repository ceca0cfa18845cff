// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// What a run of 16-bit samples sounded like, for sounds made of constant levels: the levels
// in the order they came, one entry per change, silence left out, and how many samples each
// had. Levels are taken to the nearest hundred, so that a server's float mixing, which may
// change a sample by one, does not count as another level.
//
// It also counts, per level, the silence inside that level's sound that comes in whole graph
// cycles: where a loaded machine holds up PipeWire's graph past a cycle's deadline, the
// server drops that cycle for every client alike (a reference client that writes a whole WAV
// at once loses them too), and the monitor records its silence in place of the sound.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

struct Heard {
    // The shortest cycle a desktop's PipeWire runs, in interleaved stereo samples, and the
    // longest run of them taken for dropped cycles rather than a pause between two sounds.
    static constexpr long CycleSamples = 128 * 2;
    static constexpr long LongestGap = 2048 * 2;

    std::vector<int16_t> levels;
    std::map<int16_t, long> samples;
    std::map<int16_t, long> cycleGaps;

    void add(const int16_t* s, long n) {
        for (long i = 0; i < n; ++i) {
            if (std::abs(s[i]) < 50) {
                ++silence_;
                continue;
            }
            const auto level =
                static_cast<int16_t>((s[i] >= 0 ? s[i] + 50 : s[i] - 50) / 100 * 100);
            if (levels.empty() || levels.back() != level) {
                levels.push_back(level);
            } else if (silence_ > 0 && silence_ <= LongestGap && silence_ % CycleSamples == 0) {
                cycleGaps[level] += silence_;
            }
            silence_ = 0;
            ++samples[level];
        }
    }
    // For failure messages: each level with its count, in the order they came.
    std::string describe() const {
        std::string out;
        for (const int16_t level : levels) {
            out += std::to_string(level) + " (" + std::to_string(of(level));
            if (const long gaps = gapsIn(level); gaps > 0) {
                out += ", " + std::to_string(gaps) + " silent in whole cycles";
            }
            out += ") ";
        }
        return out.empty() ? "silence" : out;
    }
    long of(int16_t level) const {
        const auto it = samples.find(level);
        return it == samples.end() ? 0 : it->second;
    }
    long gapsIn(int16_t level) const {
        const auto it = cycleGaps.find(level);
        return it == cycleGaps.end() ? 0 : it->second;
    }

  private:
    long silence_ = 0;
};
