// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The former name of qt_event_pump.h and qt_ticks.h, for a test still including it; goes once
// nothing does.
#pragma once

#include "platform/qt_event_pump.h"
#include "platform/qt_ticks.h"
