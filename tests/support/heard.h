// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// What a run of 16-bit samples sounded like, for sounds made of constant levels: the levels
// in the order they came, one entry per change, silence left out, and how many samples each
// had. Levels are taken to the nearest hundred, so that a server's float mixing, which may
// change a sample by one, does not count as another level.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

struct Heard {
    std::vector<int16_t> levels;
    std::map<int16_t, long> samples;

    void add(const int16_t* s, long n) {
        for (long i = 0; i < n; ++i) {
            if (std::abs(s[i]) < 50) {
                continue;
            }
            const auto level =
                static_cast<int16_t>((s[i] >= 0 ? s[i] + 50 : s[i] - 50) / 100 * 100);
            if (levels.empty() || levels.back() != level) {
                levels.push_back(level);
            }
            ++samples[level];
        }
    }
    // For failure messages: each level with its count, in the order they came.
    std::string describe() const {
        std::string out;
        for (const int16_t level : levels) {
            out += std::to_string(level) + " (" + std::to_string(of(level)) + ") ";
        }
        return out.empty() ? "silence" : out;
    }
    long of(int16_t level) const {
        const auto it = samples.find(level);
        return it == samples.end() ? 0 : it->second;
    }
};
