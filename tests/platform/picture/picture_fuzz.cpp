// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// libFuzzer target for the picture load: every input, written to a file as the game would find
// it, must end as a picture or one of the error texts; anything else aborts. Built and run by
// bench/fuzz.
#include "picture_outcome.h"

#include <QByteArray>
#include <QDir>
#include <QGuiApplication>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

namespace {

int fd = -1;
QString fileName;
QString folder;

void RemoveFolder() {
    QDir(folder).removeRecursively();
}

// Qt's decoder is not instrumented, so libFuzzer sees almost no coverage of its own there and
// would keep only a handful of inputs. These counters give it what the decoder made of the
// input instead: header kind, depth, compression, row order and outcome, in combination.
constexpr int HeaderKinds = 8, Depths = 8, Compressions = 6, Outcomes = 6;
__attribute__((section("__libfuzzer_extra_counters")))
uint8_t outcomeCounters[HeaderKinds * Depths * Compressions * 2 * Outcomes];

uint32_t Le(const uint8_t* data, size_t size, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        v = (v << 8) | (at + i < size ? data[at + i] : 0);
    }
    return v;
}

int IndexOf(uint32_t v, std::initializer_list<uint32_t> known) {
    int i = 0;
    for (uint32_t k : known) {
        if (v == k) {
            return i;
        }
        ++i;
    }
    return i;
}

void Count(const uint8_t* data, size_t size, const picture_outcome::Outcome& out) {
    const int header = IndexOf(Le(data, size, 14, 4), {12, 40, 52, 56, 64, 108, 124});
    const bool core = header == 0;
    const int depth = IndexOf(Le(data, size, core ? 24 : 28, 2), {1, 4, 8, 16, 24, 32, 0});
    const int compression = core ? 0 : IndexOf(Le(data, size, 30, 4), {0, 1, 2, 3, 6});
    const bool topDown = !core && static_cast<int32_t>(Le(data, size, 22, 4)) < 0;
    int outcome = 0;
    if (out.error) {
        outcome = out.error->startsWith(QLatin1String("Stream")) ? 1 : 2;
    } else {
        outcome = 3 + IndexOf(out.image.depth(), {1, 8}) % 3;
    }
    const int i =
        ((((header * Depths + depth) * Compressions + compression) * 2 + topDown) * Outcomes) +
        outcome;
    outcomeCounters[i] = 1;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // The decoder needs no window system; an application object keeps Qt's checks quiet.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    // The decoder's warnings for every broken input would cost more than the decoding.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    // On tmpfs where there is one: ext4 writes a truncated file back on every close.
    const QString base =
        QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    const QString dir = base + QStringLiteral("/krimpo-fuzz-%1").arg(getpid());
    QDir().mkpath(dir);
    QDir::setCurrent(dir);
    folder = dir;
    std::atexit(RemoveFolder);
    // A bare name in the current directory, as the game loads its dials.
    fileName = QStringLiteral("N1.bmp");
    fd = open("N1.bmp", O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::perror("fuzz: cannot create N1.bmp");
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) {
        std::perror("fuzz: cannot write N1.bmp");
        std::abort();
    }
    const auto out = picture_outcome::Load(fileName);
    if (!out.fault.isEmpty()) {
        std::fprintf(stderr, "fuzz: %s\n", qPrintable(out.fault));
        std::abort();
    }
    Count(data, size, out);
    return 0;
}
