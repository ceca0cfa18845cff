// SPDX-FileCopyrightText: 2026 The Krimpo developers
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The program's entry: sets up the application object, opens the window and runs the loop.
#include "game/game_state.h"
#include "main/program_services.h"
#include "main/program_startup.h"
#include "platform/accessibility/atspi_names.h"
#include "platform/desktop/display_guard.h"
#include "platform/desktop/first_exposure.h"
#include "platform/desktop/program_fonts.h"
#include "platform/desktop/session_bus.h"
#include "platform/desktop/utf8_locale.h"
#include "platform/loop/termination_signals.h"
#include "platform/picture/picture_load.h"

#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QWindow>

namespace {

// The game's variables: one set for the whole run, beside the window rather than in it.
// The real-program tests and the benchmark read them from the running process by this
// symbol, `(anonymous namespace)::gameState` (tests/support/real_program.h): renaming the
// variable or moving it out of this namespace makes them fail with
// "symbol gameState not found".
game::GameState gameState;

QIcon ProgramIcon() {
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(
        platform::ReadImageResource(QStringLiteral(":/form/krimpo.ico"), "ico")));
    for (int size : {48, 64, 128, 256}) {
        icon.addPixmap(QPixmap::fromImage(
            platform::ReadImageResource(QStringLiteral(":/form/krimpo-%1.png").arg(size), "png")));
    }
    return icon;
}

} // namespace

int main(int argc, char** argv) {
    platform::BusesThatAnswer buses;
    platform::ProgramFonts fonts;
    platform::DisplayGuard display;
    QApplication app(argc, argv);
    platform::UseUtf8Characters();
    display.release();
    platform::TakeOverNameChanges();
    fonts.wait();
    // The menu entry's id: on Wayland the compositor finds the entry, and its icon, by it.
    QApplication::setDesktopFileName(QStringLiteral("org.krimpo.Krimpo"));

    ProgramServices program([] { QCoreApplication::exit(0); });
    // The form's first caption starts the screen-reader bridge.
    buses.settleAccessibility();
    ProgramStartup startup(gameState, program.services());
    TForm1& form = startup.form();
    platform::TerminationSignals terminationSignals([&form] { form.close(); });

    form.winId(); // the native window, to watch for its first exposure before it is shown
    // Reading the icon's five files and sending them to the window system would delay the
    // first frame; the window manager takes the icon just as well a moment later.
    platform::OnFirstExposure(*form.windowHandle(), form, platform::AtExposure::After,
                              [] { QApplication::setWindowIcon(ProgramIcon()); });
    form.show();
    return QApplication::exec();
}
