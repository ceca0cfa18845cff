// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/desktop/session_bus.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string>

namespace platform {

void NoSessionBusAutolaunch() {
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        address != nullptr && *address != '\0') {
        return;
    }
    // The per-user bus that libdbus and GDBus find by themselves when no address is set.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime) {
        struct stat bus {};
        if (stat((std::string(runtime) + "/bus").c_str(), &bus) == 0 && S_ISSOCK(bus.st_mode)) {
            return;
        }
    }
    // An address no transport serves: both libraries fail at once, where with none at all
    // they run dbus-launch, which leaves a bus daemon behind and can stall the first press
    // for seconds.
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}

} // namespace platform
