// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The error a toolkit service raises; the handler guard shows its text in the error box.
#pragma once

#include <QString>

#include <stdexcept>

namespace platform {

class ToolkitError : public std::runtime_error {
  public:
    // what() holds the text as UTF-8.
    explicit ToolkitError(const QString& text) : std::runtime_error(text.toStdString()) {}

    QString text() const { return QString::fromUtf8(what()); }
};

} // namespace platform
