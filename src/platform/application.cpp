// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/application.h"

#include <QGuiApplication>

namespace platform {

void Application::setTitle(const QString& title) {
    QGuiApplication::setApplicationDisplayName(title);
}

QString Application::title() const {
    return QGuiApplication::applicationDisplayName();
}

} // namespace platform
