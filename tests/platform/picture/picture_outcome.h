// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// What loading a picture file may end in: a picture, or the error box with one of the three
// texts of a broken or unreadable bitmap. Anything else (another exception, another text, an
// empty picture from a non-empty file) is a fault. Shared by the fuzzer and the replay test.
#pragma once

#include "platform/picture/picture_load.h"
#include "platform/toolkit_error.h"

#include <QFileInfo>
#include <QImage>
#include <QString>

#include <optional>

namespace picture_outcome {

struct Outcome {
    QImage image;                 // set when the load succeeded
    std::optional<QString> error; // the error text otherwise
    QString fault;                // non-empty when the outcome is none of the allowed ones
};

inline bool IsAllowedError(const QString& text, const QString& fileName) {
    return text == QStringLiteral("Stream-Read-Fehler ") ||
           text == QStringLiteral("Bitmap ist ungültig") ||
           text == QStringLiteral("Kann Datei %1 nicht öffnen").arg(fileName);
}

inline Outcome Load(const QString& fileName) {
    Outcome out;
    try {
        out.image = platform::LoadPicture(fileName);
        if (out.image.isNull() && QFileInfo(fileName).size() != 0) {
            out.fault = QStringLiteral("a non-empty file gave an empty picture");
        }
    } catch (const platform::ToolkitError& e) {
        out.error = e.text();
        if (!IsAllowedError(*out.error, fileName)) {
            out.fault = QStringLiteral("unexpected error text: ") + *out.error;
        }
    } catch (const std::exception& e) {
        out.fault = QStringLiteral("unexpected exception: ") + QString::fromUtf8(e.what());
    } catch (...) {
        out.fault = QStringLiteral("unexpected non-standard exception");
    }
    return out;
}

} // namespace picture_outcome
