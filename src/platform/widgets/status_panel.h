// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The window's status line: one lowered panel across the whole bar, showing one line of plain
// text. The window's layout keeps it at the bottom across the full width.
#pragma once

#include <QStatusBar>

class QLabel;

namespace platform {

class StatusPanel : public QStatusBar {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)

  public:
    static constexpr int Height = 19;

    explicit StatusPanel(QWidget* parent = nullptr);

    QString text() const;
    // A text equal to the one on show changes nothing, not even a repaint.
    void setText(const QString& text);

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    QLabel* panel_;
};

} // namespace platform
