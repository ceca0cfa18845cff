// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// What assistive technology (a screen reader, over AT-SPI on Linux) learns of the platform's
// own widgets: a dial's digit and its steps, a picture's name, the status line's text.
#pragma once

namespace platform {

// Registers the accessible interfaces of PictureControl and StatusPanel with Qt; the widgets
// call it themselves, and calls after the first do nothing.
void InstallAccessibleInterfaces();

} // namespace platform
