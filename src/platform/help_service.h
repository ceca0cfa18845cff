// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Whatever shows help: asked for a topic of a file, on behalf of an owner window.
#pragma once

#include <QString>
#include <QWidget>

namespace platform {

// The command of a request for the topic numbered by its data.
inline constexpr int HelpContext = 1;

class HelpService {
  public:
    virtual ~HelpService() = default;
    // command says what data means; the program asks only for HelpContext.
    virtual void help(QWidget* owner, const QString& file, int command, int data) = 0;
};

} // namespace platform
