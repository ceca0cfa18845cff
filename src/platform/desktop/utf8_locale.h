// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Keeps the characters of the window system's legacy text properties right in any locale.
#pragma once

namespace platform {

// Where the locale's character set is not UTF-8 (no locale set: "C" or POSIX), switches the
// character classification to C.UTF-8. The toolkit hands window titles to Xlib as UTF-8, and
// Xlib encodes them for the legacy title property by the locale's character set: under a
// 7-bit locale a title with "–" reached WM_NAME as undeclared UTF-8 bytes labelled Latin-1.
// Call after the application object is made (it sets the locale from the environment) and
// before a window is shown. Returns whether it switched.
bool Utf8Characters();

} // namespace platform
