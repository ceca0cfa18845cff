// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/picture/picture_load.h"

#include "platform/files/runtime_file.h"
#include "platform/picture/bitmap_layout.h"
#include "platform/picture/bitmap_rle.h"
#include "platform/toolkit_error.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <cstdint>
#include <cstring>
#include <string>

namespace platform {

namespace {

constexpr std::uint64_t PictureDecodedLimit = std::uint64_t{PictureAllocationLimitMb} << 20;
// No picture within the decoded bound needs a larger file: four bytes a pixel at most
// uncompressed, two run-length encoded, beside headers and colours. A bigger file is not read;
// its head tells a big bitmap from something else.
constexpr std::size_t PictureFileLimit = PictureDecodedLimit + (std::size_t{1} << 20);
constexpr std::size_t PictureHeadBytes = 4096;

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

[[noreturn]] void ShortFile() {
    throw ToolkitError(QStringLiteral("Stream-Read-Fehler "));
}

[[noreturn]] void Invalid() {
    throw ToolkitError(QStringLiteral("Bitmap ist ungültig"));
}

// A good picture over the bound is not called broken: the text says what to change.
[[noreturn]] void TooBig() {
    throw ToolkitError(QStringLiteral("Bitmap ist zu groß"));
}

// Qt's reader leaves the pixels a run-length stream skips as the memory held them, so these
// are expanded here, into a picture of the same form Qt gives (8-bit indices).
QImage DecodeRunLength(const std::string& file, const BitmapLayout& l) {
    const std::string_view stream = std::string_view(file).substr(l.pixelsAt, l.pixelBytes);
    const auto pixels = ExpandRunLength(
        stream, l.width, l.height, l.compression == BitmapLayout::Compression::Rle4, l.topDown);
    if (!pixels) {
        ShortFile();
    }
    QImage image(l.width, l.height, QImage::Format_Indexed8);
    if (image.isNull()) {
        Invalid();
    }
    image.setColorCount(l.colours);
    for (int i = 0; i < l.colours; ++i) {
        const auto* bgr = reinterpret_cast<const uchar*>(file.data()) + l.colourTableAt +
                          static_cast<std::size_t>(i * l.colourEntrySize);
        image.setColor(i, qRgb(bgr[2], bgr[1], bgr[0]));
    }
    for (int y = 0; y < l.height; ++y) {
        uchar* line = image.scanLine(y);
        std::memcpy(
            line, pixels->data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(l.width),
            static_cast<std::size_t>(l.width));
        std::memset(line + l.width, 0, static_cast<std::size_t>(image.bytesPerLine() - l.width));
    }
    image.setDotsPerMeterX(l.dotsPerMeterX);
    image.setDotsPerMeterY(l.dotsPerMeterY);
    return image;
}

QImage DecodeBitmap(const std::string& file) {
    const BitmapLayout l = ReadBitmapLayout(file, PictureDecodedLimit);
    switch (l.verdict) {
    case BitmapLayout::Verdict::Short:
        ShortFile();
    case BitmapLayout::Verdict::Invalid:
        Invalid();
    case BitmapLayout::Verdict::TooLarge:
        TooBig();
    case BitmapLayout::Verdict::Complete:
        break;
    }
    if (l.compression == BitmapLayout::Compression::Rle8 ||
        l.compression == BitmapLayout::Compression::Rle4) {
        return DecodeRunLength(file, l);
    }
    // Uncompressed: the file holds every row the headers call for, which Qt reads whole.
    LimitAllocation();
    QByteArray bytes = QByteArray::fromRawData(file.data(), static_cast<qsizetype>(file.size()));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "bmp");
    reader.setAutoDetectImageFormat(false);
    QImage image = reader.read();
    if (image.isNull()) {
        Invalid();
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
    // Read here rather than by QImageReader, which would also try the name with other
    // suffixes, reports a missing file and a broken one alike, and would wait on a FIFO.
    const RuntimeFile file = ReadRuntimeFile(QFile::encodeName(fileName).toStdString(),
                                             PictureFileLimit, PictureHeadBytes);
    switch (file.status) {
    case RuntimeFile::Status::CannotOpen:
        throw ToolkitError(QStringLiteral("Kann Datei %1 nicht öffnen").arg(fileName));
    case RuntimeFile::Status::TooLarge:
        // Only the head was read: headers that make sense say it is a bitmap, just too big.
        if (ReadBitmapLayout(file.bytes, UINT64_MAX).verdict == BitmapLayout::Verdict::Invalid) {
            Invalid();
        }
        TooBig();
    case RuntimeFile::Status::ReadFailed:
        ShortFile();
    case RuntimeFile::Status::Ok:
        break;
    }
    if (file.bytes.empty()) {
        return QImage();
    }
    return DecodeBitmap(file.bytes);
}

} // namespace platform
