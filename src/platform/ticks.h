// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The millisecond tick counter that paces every pause.
#pragma once

#include <cstdint>

namespace platform {

class Ticks {
  public:
    virtual ~Ticks() = default;
    // Milliseconds from a monotonic clock; wraps around to 0 after 2^32 ms.
    virtual uint32_t now() = 0;
};

} // namespace platform
