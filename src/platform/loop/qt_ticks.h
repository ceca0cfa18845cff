// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The tick counter that paces the pauses, read from Qt's monotonic clock.
#pragma once

#include "platform/ticks.h"

namespace platform {

class QtTicks : public Ticks {
  public:
    uint32_t now() override;
};

} // namespace platform
