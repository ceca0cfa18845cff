// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/desktop/program_info.h"

namespace platform {

void ProgramInfo::setTitle(const QString& title) {
    title_ = title;
    showTitleOnTaskbar();
}

void ProgramInfo::setMainWindow(QWidget* window) {
    mainWindow_ = window;
    showTitleOnTaskbar();
}

void ProgramInfo::showTitleOnTaskbar() {
    // The window's icon text is what X11 taskbars show for it; Wayland has nothing like it.
    if (mainWindow_) {
        mainWindow_->setWindowIconText(title_);
    }
}

} // namespace platform
