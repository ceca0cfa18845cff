// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Special files to put under a run-time name: what a FIFO, a device, a folder, a symlink loop
// or a huge sparse file there must not do to the game. Shared by the window tests and the
// tests of the real program.
#pragma once

#include <QDir>
#include <QFile>
#include <QString>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>

namespace special_file {

enum class Kind {
    Fifo,
    DevZero,
    DevUrandom,
    Directory,
    Loop,
    Sparse8G,
    Sparse2G,
    Sparse300M,
    OverPictureBound
};

inline const char* Name(Kind k) {
    static const char* const names[] = {"Fifo",      "DevZero",    "DevUrandom",
                                        "Directory", "Loop",       "Sparse8G",
                                        "Sparse2G",  "Sparse300M", "OverPictureBound"};
    return names[static_cast<int>(k)];
}

// Files over the bound of what is read at all, in place of what the kind would hold.
inline bool TooLarge(Kind k) {
    return k == Kind::Sparse8G || k == Kind::Sparse2G || k == Kind::Sparse300M ||
           k == Kind::OverPictureBound;
}

// Replaces whatever is at the path with a special file of the kind; false when that failed.
inline bool Make(const QString& path, Kind kind) {
    const QByteArray p = QFile::encodeName(path);
    QFile::remove(path);
    auto sparse = [&](qint64 size) {
        QFile f(path);
        // "BM" first: a sparse picture then starts like a bitmap, and is refused by its size.
        return f.open(QIODevice::WriteOnly) && f.write("BM") == 2 && f.resize(size);
    };
    switch (kind) {
    case Kind::Fifo:
        return ::mkfifo(p.constData(), 0644) == 0;
    case Kind::DevZero:
        return ::symlink("/dev/zero", p.constData()) == 0;
    case Kind::DevUrandom:
        return ::symlink("/dev/urandom", p.constData()) == 0;
    case Kind::Directory:
        return QDir().mkdir(path);
    case Kind::Loop:
        return ::symlink(p.constData(), p.constData()) == 0;
    case Kind::Sparse8G:
        return sparse(qint64{8} << 30);
    case Kind::Sparse2G:
        return sparse(qint64{2} << 30);
    case Kind::Sparse300M:
        return sparse(qint64{300} << 20);
    case Kind::OverPictureBound:
        return sparse((qint64{129} << 20) + 1);
    }
    return false;
}

// Removes what Make put there.
inline void Remove(const QString& path) {
    QFile::remove(path);
    QDir().rmdir(path);
}

} // namespace special_file
