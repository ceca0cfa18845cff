// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "main/program_startup.h"

#include <QApplication>

ProgramStartup::ProgramStartup(game::GameState& state, const Services& services) {
    services.programInfo.setTitle(QStringLiteral("Krimpo Version 1.0"));
    services.programInfo.setHelpFile(QStringLiteral("krimpo.hlp"));
    // The window has to exist before it can be named the main window and handed to the key filter.
    form_ = std::make_unique<TForm1>(state, services);
    services.programInfo.setMainWindow(form_.get());
    keys_ = std::make_unique<platform::WindowKeys>(form_.get(), services.loop);
    qApp->installEventFilter(keys_.get());
}

// The filter comes off the application while keys_ is still alive, so no later event reaches a
// destroyed object.
ProgramStartup::~ProgramStartup() {
    qApp->removeEventFilter(keys_.get());
}
