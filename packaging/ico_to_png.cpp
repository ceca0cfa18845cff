// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Build step: writes the image of the given size from an icon file as a PNG, for the icon
// theme, which has no use for .ico files.
#include <QCoreApplication>
#include <QImage>
#include <QImageReader>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s ICON SIZE OUT.png\n", argv[0]);
        return 2;
    }
    const int size = QString::fromLocal8Bit(argv[2]).toInt();
    QImageReader reader(QString::fromLocal8Bit(argv[1]));
    for (int i = 0; i < reader.imageCount(); ++i) {
        if (!reader.jumpToImage(i)) {
            break;
        }
        const QImage image = reader.read();
        if (image.size() == QSize(size, size)) {
            if (!image.convertToFormat(QImage::Format_ARGB32)
                     .save(QString::fromLocal8Bit(argv[3]), "PNG")) {
                std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[3]);
                return 1;
            }
            return 0;
        }
    }
    std::fprintf(stderr, "%s: %s has no %dx%d image (%s)\n", argv[0], argv[1], size, size,
                 qPrintable(reader.errorString()));
    return 1;
}
