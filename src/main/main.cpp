// The program's entry: sets up the application object, opens the window and runs the loop.
#include "game/game_state.h"
#include "main/services.h"
#include "main/tform1.h"
#include "platform/application.h"
#include "platform/clock_generator.h"
#include "platform/handler_guard.h"
#include "platform/help_viewer.h"
#include "platform/input_gate.h"
#include "platform/loop_state.h"
#include "platform/qt_clock.h"
#include "platform/qt_dialogs.h"
#include "platform/sdl_sound_service.h"
#include "platform/termination_signals.h"

#include <QApplication>
#include <QIcon>

namespace {

// The game's variables: one set for the whole run, beside the window rather than in it.
game::GameState gameState;

QIcon ProgramIcon() {
    QIcon icon(QStringLiteral(":/form/krimpo.ico"));
    for (int size : {48, 64, 128, 256}) {
        icon.addFile(QStringLiteral(":/form/krimpo-%1.png").arg(size));
    }
    return icon;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setWindowIcon(ProgramIcon());
    QApplication::setDesktopFileName(QStringLiteral("krimpo"));

    platform::LoopState loop([] { QCoreApplication::exit(0); });
    platform::InputGate gate(loop);
    app.installEventFilter(&gate);
    platform::QtTicks ticks;
    platform::QtEventPump pump(loop);
    platform::SdlSoundService sound;
    platform::ClockGenerator random;
    platform::QtDialogs dialogs;
    platform::HandlerGuard guard(loop, dialogs);
    platform::HelpViewer helpViewer;
    platform::Application application(helpViewer);

    application.setTitle(QStringLiteral("Krimpo Version 1.0"));
    application.setHelpFile(QStringLiteral("krimpo.hlp"));

    const Services services{ticks, pump, sound, random, dialogs, guard, loop, application};
    TForm1 form(gameState, services);
    application.setMainWindow(&form);
    gate.gate(&form);
    platform::TerminationSignals terminationSignals([&form] { form.close(); });

    form.show();
    return QApplication::exec();
}
