// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/desktop/utf8_locale.h"

#include <langinfo.h>

#include <clocale>
#include <cstring>

namespace platform {

bool Utf8Characters() {
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0) {
        return false;
    }
    // Only the character set: numbers, messages and sorting stay as the user has them.
    return std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr;
}

} // namespace platform
