// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The boxes as QMessageBox: modal, transient for the main window, and centred on the screen.
#pragma once

#include "platform/desktop/program_info.h"
#include "platform/dialogs.h"
#include "platform/loop/loop_state.h"

namespace platform {

class QtDialogs : public Dialogs {
  public:
    // Boxes of their own: without an owner, and the error box untitled.
    QtDialogs() = default;
    // Boxes that belong to the program's main window and take its title. Once the
    // program is asked to end, an open box closes as if OK had been pressed, and no further
    // box opens: the end of a session must not wait for a person.
    QtDialogs(const ProgramInfo& programInfo, const LoopState& loop)
        : programInfo_(&programInfo), loop_(&loop) {}

    void information(const QString& text) override;
    void errorBox(const QString& text) override;

  private:
    bool ending() const { return loop_ != nullptr && loop_->quitRequested(); }
    QWidget* owner() const { return programInfo_ ? programInfo_->mainWindow() : nullptr; }

    const ProgramInfo* programInfo_ = nullptr;
    const LoopState* loop_ = nullptr;
};

} // namespace platform
