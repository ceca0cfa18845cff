// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Ends the program with one line naming the display, and exit code 1, when the window system
// cannot be reached, where Qt would print a screenful about reinstalling and abort.
#pragma once

#include <string>
#include <vector>

namespace platform {

// The line for platforms that did not start ("xcb", "wayland", ...), given the environment's
// DISPLAY and WAYLAND_DISPLAY (null when unset).
std::string UnreachableDisplayLine(const std::vector<std::string>& failedPlatforms,
                                   const char* display, const char* waylandDisplay);

// Watches Qt's messages while the application object connects to the display: construct it
// before the QApplication and release it right after. Until then Qt's messages are held back;
// if no platform starts, the program prints the one line and exits with 1, else the held
// messages are passed on as they came.
class DisplayGuard {
  public:
    DisplayGuard();
    ~DisplayGuard();
    DisplayGuard(const DisplayGuard&) = delete;
    DisplayGuard& operator=(const DisplayGuard&) = delete;

    void release();

  private:
    bool armed_ = true;
};

} // namespace platform
