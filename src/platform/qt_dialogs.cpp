// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/qt_dialogs.h"

#include <QApplication>
#include <QMessageBox>

namespace platform {

namespace {

void Show(QMessageBox::Icon icon, const QString& title, const QString& text) {
    // No parent: the box belongs to the application, is centred on the screen rather than on
    // the main window, and blocks every window of the program while the main window repaints.
    QMessageBox box(icon, title, text, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

} // namespace

void QtDialogs::information(const QString& text) {
    QString lines = text;
    lines.replace(u'\r', u'\n');
    Show(QMessageBox::Information, QStringLiteral("Information"), lines);
}

void QtDialogs::errorBox(const QString& text) {
    Show(QMessageBox::Critical, QApplication::applicationDisplayName(), text);
}

} // namespace platform
