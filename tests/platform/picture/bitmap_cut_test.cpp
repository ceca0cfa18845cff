// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Bitmaps of every kind cut at every byte: each cut is the read error, never a picture with
// rows the file did not hold, and what is a picture has the same pixels whatever the heap held.
#include "picture_outcome.h"
#include "support/scratch_folder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <map>
#include <string>

namespace {

const QString Corpus = QStringLiteral(KRIMPO_CORPUS_DIR);

// From the fuzzer's seeds: both header kinds, every depth the dials may use, and run lengths.
const char* const CorpusSeeds[] = {
    "core12-1bpp.bmp",        "core12-4bpp.bmp", "core12-8bpp.bmp",         "core12-24bpp.bmp",
    "info40-1bpp.bmp",        "info40-4bpp.bmp", "info40-8bpp.bmp",         "info40-24bpp.bmp",
    "info40-rle4.bmp",        "info40-rle8.bmp", "info40-8bpp-topdown.bmp", "info40-32bpp.bmp",
    "info40-bitfields16.bmp", "v4-24bpp.bmp",    "v5-bitfields32.bmp",
};

QByteArray Le(uint32_t v, int bytes) {
    QByteArray out;
    for (int i = 0; i < bytes; ++i) {
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
    }
    return out;
}

// A 5 × 3 run-length bitmap with four colours: black, red, green, blue.
QByteArray RunLengthBitmap(bool fourBits, const QByteArray& stream) {
    const QByteArray palette = QByteArray::fromHex("00000000"
                                                   "0000ff00"
                                                   "00ff0000"
                                                   "ff000000");
    QByteArray info = Le(40, 4) + Le(5, 4) + Le(3, 4) + Le(1, 2) + Le(fourBits ? 4 : 8, 2) +
                      Le(fourBits ? 2 : 1, 4) + Le(static_cast<uint32_t>(stream.size()), 4) +
                      Le(2835, 4) + Le(2835, 4) + Le(4, 4) + Le(0, 4);
    const uint32_t offset = 14 + 40 + 16;
    return "BM" + Le(offset + static_cast<uint32_t>(stream.size()), 4) + Le(0, 4) + Le(offset, 4) +
           info + palette + stream;
}

// Streams that skip pixels: a jump over the rest of the bottom row and most of the middle
// one, then a literal and the end of the picture before the top row is full.
// Bottom row 1 1 1 . . / middle . . . . 2 / top 1 2 3 . . ("." is skipped).
const QByteArray Rle8Gaps = QByteArray::fromHex("0301"
                                                "00020101"
                                                "0102"
                                                "0000"
                                                "000301020300"
                                                "0001");
// Bottom 1 2 1 . . / middle . . . . 3 / top 1 2 3 . .
const QByteArray Rle4Gaps = QByteArray::fromHex("0312"
                                                "00020101"
                                                "0130"
                                                "0000"
                                                "00031230"
                                                "0001");

struct Seed {
    QString name;
    QByteArray bytes;
};

std::vector<Seed> Seeds() {
    std::vector<Seed> seeds;
    for (const char* name : CorpusSeeds) {
        QFile f(Corpus + u'/' + QLatin1String(name));
        if (!f.open(QIODevice::ReadOnly)) {
            ADD_FAILURE() << "missing seed " << name;
            continue;
        }
        seeds.push_back({QString::fromLatin1(name), f.readAll()});
    }
    seeds.push_back({QStringLiteral("rle8-gaps"), RunLengthBitmap(false, Rle8Gaps)});
    seeds.push_back({QStringLiteral("rle4-gaps"), RunLengthBitmap(true, Rle4Gaps)});
    return seeds;
}

// What a load of the bytes ends in: "empty", the error text, or the picture's size and a hash
// of its pixels as they would be shown.
QString Outcome(const QByteArray& bytes) {
    {
        QFile f(QStringLiteral("N1.bmp"));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
            return QStringLiteral("cannot write the file");
        }
    }
    const auto out = picture_outcome::Load(QStringLiteral("N1.bmp"));
    if (!out.fault.isEmpty()) {
        return QStringLiteral("fault: ") + out.fault;
    }
    if (out.error) {
        return QStringLiteral("error: ") + *out.error;
    }
    if (out.image.isNull()) {
        return QStringLiteral("empty");
    }
    const QImage shown = out.image.convertToFormat(QImage::Format_ARGB32);
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (int y = 0; y < shown.height(); ++y) {
        hash.addData(QByteArrayView(reinterpret_cast<const char*>(shown.constScanLine(y)),
                                    shown.width() * 4));
    }
    return QStringLiteral("picture %1x%2 %3")
        .arg(shown.width())
        .arg(shown.height())
        .arg(QString::fromLatin1(hash.result().toHex()));
}

// Every cut of every seed, one line each: "<seed> <length> <outcome>".
QStringList CutTable() {
    QStringList lines;
    for (const Seed& seed : Seeds()) {
        for (qsizetype n = 0; n <= seed.bytes.size(); ++n) {
            lines << QStringLiteral("%1 %2 %3")
                         .arg(seed.name)
                         .arg(n)
                         .arg(Outcome(seed.bytes.left(n)));
        }
    }
    return lines;
}

using CutBitmap = InScratchFolder;

TEST_F(CutBitmap, EveryCutIsTheReadErrorOrTheWholePicture) {
    std::map<std::string, int> counts;
    for (const Seed& seed : Seeds()) {
        SCOPED_TRACE(seed.name.toStdString());
        const qsizetype size = seed.bytes.size();
        const QString whole = Outcome(seed.bytes);
        ASSERT_TRUE(whole.startsWith(QLatin1String("picture 5x3 "))) << whole.toStdString();
        EXPECT_EQ(Outcome({}), QStringLiteral("empty"));
        for (qsizetype n = 1; n < size; ++n) {
            const QString got = Outcome(seed.bytes.left(n));
            if (got == whole) {
                // Only a run-length stream may lose its last marks and still hold every row.
                EXPECT_TRUE(seed.name.contains(QLatin1String("rle")))
                    << "cut to " << n << " of " << size << " bytes";
                counts["the whole picture (run length, end marks cut)"]++;
            } else {
                EXPECT_EQ(got, QStringLiteral("error: Stream-Read-Fehler "))
                    << "cut to " << n << " of " << size << " bytes";
                counts[got.toStdString()]++;
            }
        }
    }
    for (const auto& [outcome, n] : counts) {
        std::cout << "[ cuts     ] " << n << " x " << outcome << "\n";
    }
}

// The game's own digit picture at the cuts first reported: inside the headers, right after the
// colour table, and part way through the rows.
TEST_F(CutBitmap, TheGamesDigitPictureCutShortIsTheReadError) {
    QFile real(QStringLiteral(KRIMPO_DATA_DIR "/N1.bmp"));
    ASSERT_TRUE(real.open(QIODevice::ReadOnly));
    const QByteArray bytes = real.readAll();
    ASSERT_GT(bytes.size(), 6000);
    for (qsizetype n : {qsizetype{30}, qsizetype{1078}, qsizetype{6000}, bytes.size() - 1}) {
        EXPECT_EQ(Outcome(bytes.left(n)), QStringLiteral("error: Stream-Read-Fehler ")) << n;
    }
    EXPECT_TRUE(Outcome(bytes).startsWith(QLatin1String("picture ")));
}

TEST_F(CutBitmap, PixelsARunLengthStreamSkipsAreTheFirstColour) {
    const struct {
        const char* name;
        QByteArray file;
        int rows[3][5]; // colour indices, top row first
    } cases[] = {
        {"rle8",
         RunLengthBitmap(false, Rle8Gaps),
         {{1, 2, 3, 0, 0}, {0, 0, 0, 0, 2}, {1, 1, 1, 0, 0}}},
        {"rle4",
         RunLengthBitmap(true, Rle4Gaps),
         {{1, 2, 3, 0, 0}, {0, 0, 0, 0, 3}, {1, 2, 1, 0, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile f(QStringLiteral("N1.bmp"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.file);
        f.close();
        const auto out = picture_outcome::Load(QStringLiteral("N1.bmp"));
        ASSERT_FALSE(out.error) << out.error->toStdString();
        ASSERT_EQ(out.image.format(), QImage::Format_Indexed8);
        ASSERT_EQ(out.image.size(), QSize(5, 3));
        EXPECT_EQ(out.image.colorTable(),
                  (QList<QRgb>{qRgb(0, 0, 0), qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)}));
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 5; ++x) {
                EXPECT_EQ(out.image.pixelIndex(x, y), c.rows[y][x]) << "at " << x << "," << y;
            }
        }
    }
}

// Processor time of this thread: what a decode costs, whatever else the machine is doing.
std::chrono::microseconds ThreadTime() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return std::chrono::seconds(t.tv_sec) + std::chrono::microseconds(t.tv_nsec / 1000);
}

// A 16 MB stream of runs that all fall past the end of the row, each run `length` pixels long,
// then the end of the picture; how long loading it took.
std::chrono::microseconds LoadRunsPastTheRowEnd(char length) {
    QByteArray stream(16 << 20, '\x01');
    for (qsizetype i = 0; i < stream.size(); i += 2) {
        stream[i] = length;
    }
    stream[stream.size() - 2] = '\0';
    QFile f(QStringLiteral("N1.bmp"));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(RunLengthBitmap(false, stream));
    f.close();
    const auto start = ThreadTime();
    const auto out = picture_outcome::Load(QStringLiteral("N1.bmp"));
    const auto took = ThreadTime() - start;
    EXPECT_FALSE(out.error) << out.error->toStdString();
    EXPECT_EQ(out.image.pixelIndex(4, 2), 1);
    return took;
}

// Long runs past the end of the row are dropped without a step each, so such a file costs
// about what reading it does, not 255 steps for every two bytes: no more than a stream of
// as many one-pixel runs.
TEST_F(CutBitmap, RunsPastTheRowEndCostNoMoreThanTheStream) {
    const auto shortRuns = LoadRunsPastTheRowEnd('\x01');
    const auto longRuns = LoadRunsPastTheRowEnd('\xff');
    EXPECT_LT(longRuns, 3 * shortRuns + std::chrono::milliseconds(50));
    std::cout << "[ took     ] " << longRuns.count() / 1000 << " ms for 16 MB of long runs, "
              << shortRuns.count() / 1000 << " ms of one-pixel runs\n";
}

// The table again in two child processes whose fresh heap memory holds different bytes: a
// pixel the decoder never wrote would show as a difference.
TEST(CutBitmapHeap, TwoHeapPatternsGiveTheSameOutcomeForEveryCut) {
    std::vector<QStringList> runs;
    for (const char* fill : {"17", "232"}) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KRIMPO_CUT_TABLE"), QStringLiteral("1"));
        env.insert(QStringLiteral("MALLOC_PERTURB_"), QString::fromLatin1(fill));
        // The sanitizer build has an allocator of its own, which ignores the variable above.
        const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
        env.insert(
            QStringLiteral("ASAN_OPTIONS"),
            asan + (asan.isEmpty() ? "" : ":") +
                QStringLiteral("malloc_fill_byte=%1:max_malloc_fill_size=268435456").arg(fill));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        ASSERT_TRUE(child.waitForFinished(120000));
        ASSERT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
        runs.push_back(
            QString::fromUtf8(child.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts));
    }
    ASSERT_GT(runs[0].size(), 1000);
    ASSERT_EQ(runs[0].size(), runs[1].size());
    for (qsizetype i = 0; i < runs[0].size(); ++i) {
        EXPECT_EQ(runs[0][i], runs[1][i]);
    }
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (qEnvironmentVariableIsSet("KRIMPO_CUT_TABLE")) {
        // The child's part of the heap test: the table on standard output.
        QTemporaryDir dir;
        if (!dir.isValid() || !QDir::setCurrent(dir.path())) {
            return 2;
        }
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
        for (const QString& line : CutTable()) {
            std::cout << line.toStdString() << "\n";
        }
        return 0;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
