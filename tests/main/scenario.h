// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The window on the virtual clock with the texts the scenarios expect, shared by the scenario
// tests.
#pragma once

#include "support/game_window.h"

#include <QString>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace scenario {

using Files = std::vector<std::string>;

inline const QString Starten = "&Starten";
inline const QString Raten = "&Raten";
inline const QString Greeting =
    QString::fromUtf8("Okay - ich habe mir eine Zahl ausgedacht - nun rate mal schön ...");
inline const QString EndLine = QString::fromUtf8("Neues Spiel - Neues Glück ?");
inline const QString Duplicate = QString::fromUtf8(
    "Oh - vergaß ich zu erwähnen,\rdas meine ausgedachte Zahl\rkeine gleichen Ziffern hat ?");
inline const QString LeadingZero = QString::fromUtf8(
    "Oh - vergaß ich zu erwähnen,\rdas meine ausgedachte Zahl\rnicht mit einer NULL beginnt ?");

class Scenario : public ::testing::Test {
  protected:
    GameWindow w;
    TForm1& f = *w.form;
};

} // namespace scenario
