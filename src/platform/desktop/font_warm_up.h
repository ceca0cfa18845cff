// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Reads the system's font configuration on a thread of its own while the program connects to
// the display. Qt reads it the first time it lays out text, on the GUI thread, where it holds
// up the window's first frame; connecting to the display takes longer, so done beside it the
// read costs the start nothing.
#pragma once

#include <thread>

namespace platform {

class FontWarmUp {
  public:
    FontWarmUp();
    ~FontWarmUp();
    FontWarmUp(const FontWarmUp&) = delete;
    FontWarmUp& operator=(const FontWarmUp&) = delete;

    // Waits until the configuration is read; call before the first widget is made, so that Qt
    // finds it ready rather than reading it a second time alongside.
    void wait();

  private:
    std::thread thread_;
};

} // namespace platform
