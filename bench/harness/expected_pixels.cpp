// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "harness/expected_pixels.h"

namespace bench {

ExpectedPixels::ExpectedPixels(int x, int y, int w, int h, std::vector<uint32_t> pixels)
    : x_(x), y_(y), w_(w), h_(h), pixels_(std::move(pixels)) {
    // Samples the centre of each cell of a 6 by 6 grid: with w = 96 the columns are 8, 24, 40, 56,
    // 72 and 88.
    for (int gy = 0; gy < 6; ++gy) {
        for (int gx = 0; gx < 6; ++gx) {
            samples_.emplace_back((2 * gx + 1) * w / 12, (2 * gy + 1) * h / 12);
        }
    }
}

void ExpectedPixels::sampleChangesFrom(const std::vector<uint32_t>& before) {
    // Looks at every 97th pixel; with w_ = 96, index 97 becomes column 1 of row 1. The earlier
    // picture has to have the same width for the indices to agree.
    for (size_t i = 0; i < pixels_.size() && i < before.size(); i += 97) {
        if (pixels_[i] != before[i]) {
            samples_.emplace_back(static_cast<int>(i) % w_, static_cast<int>(i) / w_);
        }
    }
}

bool ExpectedPixels::shown(X& x, xcb_window_t win) const {
    for (const auto& [sx, sy] : samples_) {
        const auto px = x.grab(win, x_ + sx, y_ + sy, 1, 1);
        if (px.empty() || px[0] != pixels_[static_cast<size_t>(sy * w_ + sx)]) {
            return false;
        }
    }
    return x.grab(win, x_, y_, w_, h_) == pixels_;
}

} // namespace bench
