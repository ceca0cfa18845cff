// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "game/texts.h"

namespace game::texts {

std::string LossMessage(int32_t secretNumber) {
    return "9 Versuche - was soll das !\rMeine Zahl war die " + std::to_string(secretNumber) + " !";
}

} // namespace game::texts
