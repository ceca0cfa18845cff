// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Reads one of the files the game loads at run time (pictures, sounds, help) whole.
//
// Only regular files are read, and only up to a bound: a FIFO, a device, a directory or a
// huge sparse file under a run-time name must neither block the window nor eat the memory.

#include <cstddef>
#include <string>

namespace platform {

struct RuntimeFile {
    enum class Status {
        Ok,         // bytes holds the whole file
        CannotOpen, // missing, unreadable, a symlink loop, or not a regular file
        TooLarge,   // a regular file larger than the bound; only its head was read, if asked
        ReadFailed, // opened, but reading it failed part way
    };
    Status status = Status::CannotOpen;
    std::string bytes;
    int error = 0; // errno of the failing call, 0 when there was none (e.g. not a regular file)
};

// A file larger than maxBytes is TooLarge; its first headBytes are kept in bytes then, so that
// the caller can tell what it is.
RuntimeFile ReadRuntimeFile(const std::string& path, std::size_t maxBytes,
                            std::size_t headBytes = 0);

} // namespace platform
