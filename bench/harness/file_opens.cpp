// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "harness/file_opens.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace bench {

FileOpens::FileOpens(const std::string& dir) {
    fd_ = inotify_init1(IN_CLOEXEC);
    inotify_add_watch(fd_, dir.c_str(), IN_OPEN);
    // Started last, because run() uses the descriptor and the watch from its first pass.
    thread_ = std::thread([this] { run(); });
}

FileOpens::~FileOpens() {
    // The thread polls fd_ until it is joined, so the descriptor is closed only afterwards. The
    // join can wait for one poll timeout, about 50 ms.
    stop_.store(true);
    thread_.join();
    close(fd_);
}

void FileOpens::clear() {
    std::lock_guard lock(mutex_);
    opened_.clear();
}

std::optional<Clock::time_point> FileOpens::opened(const std::string& name) {
    std::lock_guard lock(mutex_);
    const auto it = opened_.find(name);
    return it == opened_.end() ? std::nullopt : std::optional(it->second);
}

void FileOpens::run() {
    alignas(inotify_event) char buffer[4096];
    while (!stop_.load()) {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) {
            continue;
        }
        const auto n = read(fd_, buffer, sizeof buffer);
        // One time serves all events of a read; it is taken before the lock, so waiting for the
        // mutex does not delay it.
        const auto now = Clock::now();
        for (ssize_t i = 0; i < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buffer + i);
            // An event for the folder itself carries no name and has len 0.
            if (e->len > 0) {
                std::lock_guard lock(mutex_);
                opened_.emplace(e->name, now); // the first opening after clear()
            }
            // Records vary in length: the fixed header, then len bytes of padded name.
            i += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        }
    }
}

} // namespace bench
