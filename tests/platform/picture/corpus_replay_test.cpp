// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Every seed bitmap of the fuzzer through LoadPicture: the well-formed ones must decode to the
// generator's pattern (every header kind, depth and row order), the broken ones must end as a
// picture or one of the error texts, never as a crash or another error.
#include "picture_outcome.h"

#include <QDir>
#include <QFile>
#include <QTextStream>

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>

namespace {

// As in make_corpus.py.
constexpr std::array<QRgb, 8> Colours = {0xff000000, 0xffff0000, 0xff00ff00, 0xff0000ff,
                                         0xffffff00, 0xff00ffff, 0xffff00ff, 0xffffffff};

QRgb Expected(int x, int y, const QString& name) {
    // Two-colour files use black and white, the others all eight.
    const bool mono = name.contains(QLatin1String("1bpp"));
    const int n = mono ? 2 : 8;
    const int i = (x + 2 * y) % n;
    return mono && i == 1 ? Colours[7] : Colours[i];
}

struct Entry {
    QString file;
    bool picture = false;
    QSize size;
};

std::vector<Entry> ReadExpected() {
    std::vector<Entry> entries;
    QFile list(QStringLiteral(KRIMPO_CORPUS_DIR "/EXPECTED"));
    if (!list.open(QIODevice::ReadOnly | QIODevice::Text)) {
        ADD_FAILURE() << "cannot read " << list.fileName().toStdString();
        return entries;
    }
    QTextStream in(&list);
    while (!in.atEnd()) {
        const QStringList f = in.readLine().split(u' ', Qt::SkipEmptyParts);
        if (f.size() == 4 && f[1] == QLatin1String("picture")) {
            entries.push_back({f[0], true, QSize(f[2].toInt(), f[3].toInt())});
        } else if (f.size() == 2 && f[1] == QLatin1String("any")) {
            entries.push_back({f[0], false, {}});
        } else if (!f.isEmpty()) {
            ADD_FAILURE() << "bad line in EXPECTED: " << f.join(u' ').toStdString();
        }
    }
    return entries;
}

class CorpusReplay : public ::testing::Test {
  protected:
    void SetUp() override {
        entries_ = ReadExpected();
        ASSERT_GE(entries_.size(), 40u);
        previous_ = QDir::currentPath();
        // Bare names, as the game loads them.
        ASSERT_TRUE(QDir::setCurrent(QStringLiteral(KRIMPO_CORPUS_DIR)));
    }
    void TearDown() override { QDir::setCurrent(previous_); }

    std::vector<Entry> entries_;
    QString previous_;
};

TEST_F(CorpusReplay, EveryFileIsListedAndEveryListedFileExists) {
    QStringList listed;
    for (const auto& e : entries_) {
        listed << e.file;
    }
    QStringList present = QDir().entryList({QStringLiteral("*.bmp")}, QDir::Files);
    listed.sort();
    present.sort();
    EXPECT_EQ(listed, present);
}

TEST_F(CorpusReplay, WellFormedBitmapsOfEveryKindDecodeToTheirPattern) {
    int checked = 0;
    for (const auto& e : entries_) {
        if (!e.picture) {
            continue;
        }
        ++checked;
        const auto out = picture_outcome::Load(e.file);
        ASSERT_TRUE(out.fault.isEmpty()) << e.file.toStdString() << ": " << out.fault.toStdString();
        ASSERT_FALSE(out.error) << e.file.toStdString() << ": " << out.error->toStdString();
        ASSERT_EQ(out.image.size(), e.size) << e.file.toStdString();
        const QImage rgb = out.image.convertToFormat(QImage::Format_ARGB32);
        // Alpha is the file's business. Qt widens 5 and 6 bits by shifting, so 31 reads 248.
        const int slack = e.file.contains(QLatin1String("16")) ? 7 : 0;
        int wrong = 0;
        for (int y = 0; y < rgb.height(); ++y) {
            for (int x = 0; x < rgb.width(); ++x) {
                const QRgb got = rgb.pixel(x, y);
                const QRgb want = Expected(x, y, e.file);
                if (std::abs(qRed(got) - qRed(want)) > slack ||
                    std::abs(qGreen(got) - qGreen(want)) > slack ||
                    std::abs(qBlue(got) - qBlue(want)) > slack) {
                    ++wrong;
                }
            }
        }
        EXPECT_EQ(wrong, 0) << e.file.toStdString() << ": rows flipped or colours wrong";
    }
    EXPECT_GE(checked, 20);
}

TEST_F(CorpusReplay, BrokenBitmapsEndAsAPictureOrAnErrorText) {
    int errors = 0;
    for (const auto& e : entries_) {
        if (e.picture) {
            continue;
        }
        const auto out = picture_outcome::Load(e.file);
        EXPECT_TRUE(out.fault.isEmpty()) << e.file.toStdString() << ": " << out.fault.toStdString();
        errors += out.error ? 1 : 0;
    }
    // Most of them cannot be shown at all; a loader that accepted everything would be wrong.
    EXPECT_GE(errors, 20);
}

TEST_F(CorpusReplay, ForgedDimensionsNeverReserveMoreThanTheLimit) {
    for (const char* name :
         {"dims-huge.bmp", "dims-wide.bmp", "dims-tall.bmp", "dims-over-limit.bmp"}) {
        const auto out = picture_outcome::Load(QString::fromLatin1(name));
        ASSERT_TRUE(out.error) << name << " decoded to " << out.image.width() << "x"
                               << out.image.height();
        EXPECT_EQ(*out.error, QStringLiteral("Bitmap ist ungültig")) << name;
    }
}

} // namespace
