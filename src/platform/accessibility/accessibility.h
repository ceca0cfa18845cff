// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// What assistive technology (a screen reader, over AT-SPI on Linux) learns of the platform's
// own widgets: a dial's digit and its steps, a picture's name, the status line's text.
#pragma once

class QString;
class QWidget;

namespace platform {

// Registers the accessible interfaces of PictureControl and StatusPanel with Qt; the widgets
// call it themselves, and calls after the first do nothing.
void InstallAccessibleInterfaces();

// Has a screen reader speak the text now, wherever the focus is: a notification of the
// source widget's (a screen reader presents a change of a control's own name or text only on
// the control that has the focus).
void Announce(QWidget* source, const QString& text);

} // namespace platform
