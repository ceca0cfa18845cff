// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/picture_load.h"

#include "platform/toolkit_error.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

namespace platform {

namespace {

// The file header (14 bytes) and the size field of the info header that follows it.
constexpr qsizetype MinimumBitmapSize = 14 + 4;

QString Extension(const QString& fileName) {
    const QString name = QFileInfo(fileName).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot);
}

void LimitAllocation() {
    // The limit is process-wide; only ever tighten it.
    const int current = QImageReader::allocationLimit();
    if (current == 0 || current > PictureAllocationLimitMb) {
        QImageReader::setAllocationLimit(PictureAllocationLimitMb);
    }
}

QImage DecodeBitmap(QByteArray bytes) {
    if (bytes.size() < MinimumBitmapSize) {
        throw ToolkitError(QStringLiteral("Stream-Read-Fehler "));
    }
    if (!bytes.startsWith("BM")) {
        throw ToolkitError(QStringLiteral("Bitmap ist ungültig"));
    }
    LimitAllocation();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "bmp");
    reader.setAutoDetectImageFormat(false);
    QImage image = reader.read();
    if (image.isNull()) {
        throw ToolkitError(QStringLiteral("Bitmap ist ungültig"));
    }
    return image;
}

} // namespace

QImage ReadImageResource(const QString& name, const char* format) {
    QImageReader reader(name, format);
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

QImage LoadPicture(const QString& fileName) {
    const QString extension = Extension(fileName);
    if (extension.compare(QLatin1String(".bmp"), Qt::CaseInsensitive) != 0) {
        throw ToolkitError(QStringLiteral("Unbekannte Bilddatei-Erweiterung (%1)").arg(extension));
    }
    // Opened here rather than by QImageReader, which would also try the name with other
    // suffixes and reports a missing file and a broken one alike.
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        throw ToolkitError(QStringLiteral("Kann Datei %1 nicht öffnen").arg(fileName));
    }
    QByteArray bytes = file.readAll();
    if (bytes.isEmpty()) {
        return QImage();
    }
    return DecodeBitmap(std::move(bytes));
}

} // namespace platform
