// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Shows a topic of a help file in a window of its own, owned by the main window and closing
// with it. The file is read afresh from the current directory on every request.
#pragma once

#include "platform/application.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QTextBrowser;

namespace platform {

class HelpViewer : public HelpService {
  public:
    // The one command there is: show the topic numbered by the request's data.
    static constexpr int HelpContext = 1;

    struct Request {
        QString file;
        int command = 0;
        int data = 0;
    };

    HelpViewer() = default;
    ~HelpViewer();
    HelpViewer(const HelpViewer&) = delete;
    HelpViewer& operator=(const HelpViewer&) = delete;

    // Opens the viewer window the first time and raises it later; returns at once. A file that
    // is missing, cannot be read, is too large to show (over 64 KB, or a line over 16 KB) or
    // lacks the topic is reported in the viewer. Other commands are recorded and ignored.
    void help(QWidget* owner, const QString& file, int command, int data) override;

    // The viewer window, once opened.
    QWidget* window() const { return window_.data(); }
    const std::optional<Request>& lastRequest() const { return lastRequest_; }

  private:
    void show(QWidget* owner, const QString& title, const QString& html);

    QPointer<QWidget> window_;
    QTextBrowser* browser_ = nullptr;
    std::optional<Request> lastRequest_;
};

} // namespace platform
