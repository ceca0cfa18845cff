// The program's entry: sets up the application and runs its message loop.
#include "platform/input_gate.h"
#include "platform/loop_state.h"

#include <QApplication>
#include <QCloseEvent>
#include <QWidget>

namespace {

class PlaceholderWindow : public QWidget {
public:
    explicit PlaceholderWindow(platform::LoopState& state) : state_(state) {}

protected:
    void closeEvent(QCloseEvent* event) override {
        event->ignore();
        state_.requestQuit();
    }

private:
    platform::LoopState& state_;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Krimpo Version 1.0"));
    platform::LoopState loopState([] { QCoreApplication::exit(0); });
    platform::InputGate gate(loopState);
    app.installEventFilter(&gate);

    PlaceholderWindow window(loopState);
    window.setWindowTitle(QStringLiteral(" Krimpo Version 1.0"));
    window.resize(435, 273);
    gate.gate(&window);
    window.show();
    return QApplication::exec();
}
