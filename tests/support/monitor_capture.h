// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Records the monitor of a sound server's sink on a thread of its own: what the server
// played, as the test's ears.
#pragma once

#include "support/heard.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

struct pa_simple;

namespace testsupport {

class MonitorCapture {
  public:
    MonitorCapture(const std::string& address, const std::string& source);
    ~MonitorCapture();
    MonitorCapture(const MonitorCapture&) = delete;
    MonitorCapture& operator=(const MonitorCapture&) = delete;

    const std::string& why() const { return why_; }
    // Waits until the recording runs, silence and all: what the server plays before that
    // is not heard.
    bool waitRunning(std::chrono::milliseconds timeout);
    Heard heard();
    // Forgets what was heard so far.
    void clear();
    // For failure messages: what was heard, and how much the monitor recorded in all, so that
    // a recording that stalled is told from a sound that never came.
    std::string report();
    // Keeps recording until done(heard) or the time is up.
    bool waitFor(const std::function<bool(const Heard&)>& done, std::chrono::milliseconds timeout);

  private:
    void record();

    pa_simple* simple_ = nullptr;
    std::string why_;
    std::mutex mutex_;
    Heard heard_;
    long samplesRead_ = 0;
    std::atomic<bool> stop_{false};
    std::thread reader_;
};

} // namespace testsupport
