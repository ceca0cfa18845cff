// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The variables of the game in progress; one instance lives for the whole run.
#pragma once

#include <array>
#include <cstdint>

namespace game {

// GuessHistory entries hold guess numbers; a recorded guess is at least 102, so 0 marks an
// empty entry.
inline constexpr int32_t EmptyEntry = 0;
inline constexpr int HistorySize = 10; // entries for attempt numbers 0 to 9

struct GameState {
    int32_t DialDigit1 = 0;
    int32_t DialDigit2 = 0;
    int32_t DialDigit3 = 0;
    int32_t SecretDigit1 = 0;
    int32_t SecretDigit2 = 0;
    int32_t SecretDigit3 = 0;
    int32_t SecretNumber = 0;
    int32_t GuessNumber = 0;
    int32_t AttemptNo = 0;
    std::array<int32_t, HistorySize> GuessHistory{};
};

} // namespace game
