// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/loop/handler_guard.h"

#include <exception>
#include <optional>

namespace platform {

namespace {

// The message of what escaped the handler, if anything did.
std::optional<QString> RunCatching(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& error) {
        // A ToolkitError's what() is its text in UTF-8, like every message of the program.
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("Unbekannter Fehler");
    }
    return std::nullopt;
}

} // namespace

void HandlerGuard::run(const std::function<void()>& handler) noexcept {
    const LoopState::HandlerScope scope(state_);
    try {
        if (const auto message = RunCatching(handler)) {
            // Always appended, also after a blank or a full stop.
            dialogs_.errorBox(*message + u'.');
        }
    } catch (...) {
        // Only the report itself gets here (out of memory); nothing is left to show it with.
    }
}

} // namespace platform
