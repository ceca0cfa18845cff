// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Shows a topic of a help file in a window of its own, owned by the main window and closing
// with it. The file is read afresh from the current directory on every request.
#pragma once

#include "platform/help_service.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class QTextBrowser;

namespace platform {

class HelpViewer : public HelpService {
  public:
    HelpViewer() = default;
    ~HelpViewer();
    HelpViewer(const HelpViewer&) = delete;
    HelpViewer& operator=(const HelpViewer&) = delete;

    // Opens the viewer window the first time and raises it later; returns at once. A file that
    // is missing, cannot be read, is too large to show (over 64 KB, or a line over 16 KB) or
    // lacks the topic is reported in the viewer. It serves HelpContext, showing the topic numbered
    // by the request's data; any other command would give data another meaning, and is ignored.
    void help(QWidget* owner, const QString& file, int command, int data) override;

    // The viewer window, once opened.
    QWidget* window() const { return window_.data(); }

  private:
    void show(QWidget* owner, const QString& title, const QString& html);

    QPointer<QWidget> window_;
    QTextBrowser* browser_ = nullptr;
};

} // namespace platform
