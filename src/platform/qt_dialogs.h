// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The boxes as QMessageBox, application-modal and centred on the screen.
#pragma once

#include "platform/dialogs.h"

namespace platform {

class QtDialogs : public Dialogs {
  public:
    void information(const QString& text) override;
    void errorBox(const QString& text) override;
};

} // namespace platform
