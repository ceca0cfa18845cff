// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Whether a part of a window shows the expected pixels. Grabbing the whole part on every poll
// would keep the single-threaded server busy serving us instead of the program, so a poll reads
// a few sample pixels first and the whole part only once those match.
#pragma once

#include "harness/x_server.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace bench {

class ExpectedPixels {
  public:
    // pixels: w × h of 0xRRGGBB, row by row, for the part at x, y of the window.
    ExpectedPixels(int x, int y, int w, int h, std::vector<uint32_t> pixels);

    // Also samples where the picture differs from what was there before.
    void sampleChangesFrom(const std::vector<uint32_t>& before);

    bool shown(X& x, xcb_window_t win) const;

  private:
    int x_, y_, w_, h_;
    std::vector<uint32_t> pixels_;
    std::vector<std::pair<int, int>> samples_;
};

} // namespace bench
