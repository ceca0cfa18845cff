// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Every text the player reads, as Windows-1252 bytes; the window decodes them for display.
// Multi-line messages separate their lines with one carriage return.
#pragma once

#include <cstdint>
#include <string>

namespace game::texts {

inline constexpr const char* Fermi = "Fermi ";
inline constexpr const char* Pico = "Pico ";
inline constexpr const char* NoMatch = "KRIMPO !";

inline constexpr const char* CreditLine =
    "Krimpo - ein kleines Zahlenratespiel  \xA9 2026 die Krimpo-Entwickler";
inline constexpr const char* Greeting =
    "Okay - ich habe mir eine Zahl ausgedacht - nun rate mal sch\xF6n ...";
inline constexpr const char* EndLine = "Neues Spiel - Neues Gl\xFC"
                                       "ck ?";
inline constexpr const char* DuplicateDigitsMessage = "Oh - verga\xDF ich zu erw\xE4hnen,\r"
                                                      "das meine ausgedachte Zahl\r"
                                                      "keine gleichen Ziffern hat ?";
inline constexpr const char* LeadingZeroMessage = "Oh - verga\xDF ich zu erw\xE4hnen,\r"
                                                  "das meine ausgedachte Zahl\r"
                                                  "nicht mit einer NULL beginnt ?";

std::string LossMessage(int32_t secretNumber);

} // namespace game::texts
