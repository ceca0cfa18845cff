// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The real services behind the window, wired as the program runs them; a test that must see
// the program's own start-up builds the same set.
#pragma once

#include "main/services.h"
#include "platform/desktop/clock_generator.h"
#include "platform/desktop/program_info.h"
#include "platform/loop/handler_guard.h"
#include "platform/loop/loop_state.h"
#include "platform/loop/qt_event_pump.h"
#include "platform/loop/qt_ticks.h"
#include "platform/sound/system_sound_service.h"
#include "platform/widgets/help_viewer.h"
#include "platform/widgets/qt_dialogs.h"

#include <functional>
#include <utility>

struct ProgramServices {
    // quit: what ends the program once no handler or pause runs any more.
    explicit ProgramServices(std::function<void()> quit) : loop(std::move(quit)) {}

    platform::LoopState loop;
    platform::QtTicks ticks;
    platform::QtEventPump pump{loop};
    platform::SystemSoundService sound;
    platform::ClockGenerator random;
    platform::HelpViewer helpViewer;
    platform::ProgramInfo programInfo{helpViewer};
    platform::QtDialogs dialogs{programInfo, loop};
    platform::HandlerGuard guard{loop, dialogs};

    Services services() { return {ticks, pump, sound, random, dialogs, guard, loop, programInfo}; }
};
