// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The program's own details, which the window, the error box and help share: its title, its
// current help file and its main window; and help at a topic of that file.
#pragma once

#include "platform/help_service.h"

#include <QPointer>
#include <QString>
#include <QWidget>

namespace platform {

class ProgramInfo {
  public:
    explicit ProgramInfo(HelpService& help) : help_(help) {}

    // The title names the program on the taskbar and titles the error box. It is not Qt's
    // application display name, which Qt would append to every other window's title.
    void setTitle(const QString& title);
    QString title() const { return title_; }

    void setHelpFile(const QString& file) { helpFile_ = file; }
    QString helpFile() const { return helpFile_; }

    void setMainWindow(QWidget* window);
    QWidget* mainWindow() const { return mainWindow_.data(); }

    // Opens the current help file at the topic, owned by the main window.
    void helpContext(int topic) { help_.help(mainWindow_.data(), helpFile_, HelpContext, topic); }

  private:
    void showTitleOnTaskbar();

    HelpService& help_;
    QString title_;
    QString helpFile_;
    QPointer<QWidget> mainWindow_;
};

} // namespace platform
