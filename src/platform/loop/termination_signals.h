// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Turns SIGTERM, SIGINT and SIGHUP into an ordinary close request on the GUI thread, so the
// program ends the same way as when its window is closed.
#pragma once

#include <QSocketNotifier>

#include <functional>
#include <memory>

namespace platform {

class TerminationSignals {
  public:
    explicit TerminationSignals(std::function<void()> onSignal);
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

  private:
    std::function<void()> onSignal_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace platform
