// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Qt's AT-SPI bridge sends a change of an object's name with the object where the new name
// belongs; a screen reader (Orca) then speaks nothing at all, not even when the focused
// button's caption changes. This sends such changes itself, with the name.
#pragma once

namespace platform {

// Takes over Qt's changes of name on the accessibility bus; all other changes go on to Qt's
// bridge as before. Does nothing where there is no AT-SPI bus connection (other platforms,
// tests).
void SendNameChangesWithTheName();

} // namespace platform
