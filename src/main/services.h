// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// What the window's handlers use of the platform; the program's entry wires the real ones,
// the tests wire fakes on a virtual clock.
#pragma once

#include "game/new_zahl.h"
#include "platform/desktop/program_info.h"
#include "platform/dialogs.h"
#include "platform/event_pump.h"
#include "platform/loop/handler_guard.h"
#include "platform/loop/loop_state.h"
#include "platform/sound_service.h"
#include "platform/ticks.h"

struct Services {
    platform::Ticks& ticks;
    platform::EventPump& pump;
    platform::SoundService& sound;
    game::Generator& random;
    platform::Dialogs& dialogs;
    platform::HandlerGuard& guard;
    platform::LoopState& loop;
    platform::ProgramInfo& programInfo;
};
