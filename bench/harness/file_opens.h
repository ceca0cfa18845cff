// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// When a program opens a file in a folder: the time of the first opening of each file after
// clear(), watched with inotify from a thread of its own.
#pragma once

#include "harness/clock.h"

#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace bench {

class FileOpens {
  public:
    explicit FileOpens(const std::string& dir);
    ~FileOpens();
    FileOpens(const FileOpens&) = delete;
    FileOpens& operator=(const FileOpens&) = delete;

    void clear();
    std::optional<Clock::time_point> opened(const std::string& name);

  private:
    void run();

    int fd_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::map<std::string, Clock::time_point> opened_;
    std::thread thread_;
};

} // namespace bench
