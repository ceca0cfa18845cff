// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/loop/qt_ticks.h"

#include <QDeadlineTimer>

namespace platform {

uint32_t QtTicks::now() {
    return static_cast<uint32_t>(QDeadlineTimer::current(Qt::PreciseTimer).deadline());
}

} // namespace platform
