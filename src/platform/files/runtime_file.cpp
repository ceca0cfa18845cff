// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/files/runtime_file.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

RuntimeFile Failed(RuntimeFile::Status status, int error) {
    RuntimeFile result;
    result.status = status;
    result.error = error;
    return result;
}

// The first bytes of an open file, up to `count`; what is there when reading fails.
std::string ReadHead(int fd, std::size_t count) {
    std::string head(count, '\0');
    std::size_t filled = 0;
    while (filled < count) {
        const ssize_t got = ::read(fd, head.data() + filled, count - filled);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        filled += static_cast<std::size_t>(got);
    }
    head.resize(filled);
    return head;
}

} // namespace

RuntimeFile ReadRuntimeFile(const std::string& path, std::size_t maxBytes, std::size_t headBytes) {
    // Anything but a regular file is refused before it is opened: opening a FIFO lets a writer
    // waiting on it go on, and opening a device may do what the device does on an open.
    struct stat before {};
    if (::stat(path.c_str(), &before) != 0) {
        return Failed(RuntimeFile::Status::CannotOpen, errno);
    }
    if (!S_ISREG(before.st_mode)) {
        return Failed(RuntimeFile::Status::CannotOpen, 0);
    }
    // It may have been replaced since: O_NONBLOCK, as opening a FIFO for reading would wait for
    // a writer, and the type is checked again on what was opened.
    const Descriptor file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
    if (file.fd < 0) {
        return Failed(RuntimeFile::Status::CannotOpen, errno);
    }
    struct stat info {};
    if (::fstat(file.fd, &info) != 0) {
        return Failed(RuntimeFile::Status::CannotOpen, errno);
    }
    if (!S_ISREG(info.st_mode)) {
        return Failed(RuntimeFile::Status::CannotOpen, 0);
    }
    if (info.st_size < 0 || static_cast<unsigned long long>(info.st_size) > maxBytes) {
        RuntimeFile large = Failed(RuntimeFile::Status::TooLarge, 0);
        large.bytes = ReadHead(file.fd, std::min(headBytes, maxBytes));
        return large;
    }

    RuntimeFile result;
    result.bytes.resize(static_cast<std::size_t>(info.st_size));
    std::size_t filled = 0;
    // The file may change while it is read: stop at its end, and never read past the bound.
    for (;;) {
        if (filled == result.bytes.size()) {
            if (result.bytes.size() >= maxBytes) {
                char probe = 0;
                const ssize_t extra = ::read(file.fd, &probe, 1);
                if (extra > 0) {
                    RuntimeFile large = Failed(RuntimeFile::Status::TooLarge, 0);
                    large.bytes = result.bytes.substr(0, std::min(headBytes, filled));
                    return large;
                }
                break;
            }
            result.bytes.resize(std::min(maxBytes, result.bytes.size() + 4096));
        }
        const ssize_t got =
            ::read(file.fd, result.bytes.data() + filled, result.bytes.size() - filled);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return Failed(RuntimeFile::Status::ReadFailed, errno);
        }
        if (got == 0) {
            break;
        }
        filled += static_cast<std::size_t>(got);
    }
    result.bytes.resize(filled);
    result.status = RuntimeFile::Status::Ok;
    return result;
}

} // namespace platform
