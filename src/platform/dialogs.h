// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The modal boxes the game and the handler guard show; both return when the box is closed.
#pragma once

#include <QString>

namespace platform {

class Dialogs {
  public:
    virtual ~Dialogs() = default;
    // Titled "Information", with one OK; a '\r' in the text starts a new line.
    virtual void information(const QString& text) = 0;
    // Titled with the program's title, with the stop icon and one OK.
    virtual void errorBox(const QString& text) = 0;
};

} // namespace platform
