// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The start-up wiring: the program's title and help file, the window as its main window,
// and the window's one key filter, on whatever services the caller hands in. The program and
// the window tests go through this one path, so a slip here fails a test.
#pragma once

#include "game/game_state.h"
#include "main/services.h"
#include "main/tform1.h"
#include "platform/widgets/window_keys.h"

#include <memory>

class ProgramWindow {
  public:
    ProgramWindow(game::GameState& state, const Services& services);
    ~ProgramWindow();
    ProgramWindow(const ProgramWindow&) = delete;
    ProgramWindow& operator=(const ProgramWindow&) = delete;

    TForm1& form() { return *form_; }

  private:
    std::unique_ptr<TForm1> form_;
    std::unique_ptr<platform::WindowKeys> keys_;
};
