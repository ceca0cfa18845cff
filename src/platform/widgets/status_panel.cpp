// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/widgets/status_panel.h"

#include "platform/accessibility/accessibility.h"

#include <QAccessible>
#include <QLabel>

namespace platform {

StatusPanel::StatusPanel(QWidget* parent) : QStatusBar(parent), panel_(new QLabel(this)) {
    InstallAccessibleInterfaces();
    setSizeGripEnabled(false);
    setFixedHeight(Height);
    // The button face, whatever background the window has.
    setBackgroundRole(QPalette::Button);
    setForegroundRole(QPalette::ButtonText);
    setAutoFillBackground(true);

    // Outside the status bar's own layout, which would inset it and add separators.
    panel_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel_->setLineWidth(1);
    panel_->setTextFormat(Qt::PlainText);
    panel_->setWordWrap(false);
    panel_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    panel_->setIndent(2);
    panel_->setForegroundRole(QPalette::ButtonText);
    panel_->setGeometry(rect());
}

QString StatusPanel::text() const {
    return panel_->text();
}

void StatusPanel::setText(const QString& text) {
    if (text == panel_->text()) {
        return;
    }
    panel_->setText(text);
    // The text is the panel's accessible name. A screen reader presents a changed name only
    // on the control with the focus, which the status line never has: every new line is
    // announced as well.
    if (accessibleName().isEmpty()) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
        Announce(this, text);
    }
}

void StatusPanel::resizeEvent(QResizeEvent* event) {
    QStatusBar::resizeEvent(event);
    panel_->setGeometry(rect());
}

} // namespace platform
