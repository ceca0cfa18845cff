// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/desktop/font_warm_up.h"

#include <fontconfig/fontconfig.h>

namespace platform {

// fontconfig is thread-safe and keeps what FcInit reads as its current configuration, which
// is the one Qt's font database then uses.
FontWarmUp::FontWarmUp() : thread_([] { FcInit(); }) {}

FontWarmUp::~FontWarmUp() {
    wait();
}

void FontWarmUp::wait() {
    if (thread_.joinable()) {
        thread_.join();
    }
}

} // namespace platform
